#pragma once
// The upload that ends an identity-verification run: the selfie, the five
// movement frames and the data the wizard collected go into the investor's
// row together with the state "waiting", all in one transaction, and only
// while the state is still the one the wizard started from ("false"):
// another window or client of the investor may have sent a request meanwhile.
#include "core/database.h"
#include "core/investor.h"
#include "shell/login_window.h"

#include <QByteArray>
#include <QImage>
#include <array>

namespace verification {

// The picture columns of the movement frames, for indexes 1 to 5.
inline const std::array<const char*, 5> kMovementColumns = {"c179", "c180", "c181", "c182", "c183"};

struct UploadData {
    QByteArray selfieJpeg;             // the saved selfie file's bytes
    std::array<QImage, 5> movement;    // the frames of indexes 1 to 5 (index 5 taken first)
    RIdentityVerification record;      // the wizard's data, plain
    QString today;                     // today's date as the record's dates are written
    QString depositMarker;             // sc.TR: deposits enabled
};

enum class UploadStatus {
    Stored,        // pictures, data and the state "waiting" are written
    NoConnection,  // the connection guard failed: nothing written
    NoSelfie,      // no saved selfie: nothing written
    NoFrames,      // a movement frame missing: nothing written
    NoRow,         // the investor's row was not found: nothing written
    Moved,         // the state is no longer "false" (a request sent meanwhile): nothing written
    Failed,        // a statement failed twice: nothing written (rolled back)
    Busy,          // another client held the lock past the statement time-out: nothing written
};

// JPEG bytes of a picture at quality 100 (empty for a null picture).
QByteArray Jpeg(const QImage& image, int quality = 100);

// Writes c36 (selfie), c179..c183 (frames 1..5), c37..c42, c45, c46, c33
// "waiting", c50, c56, c57, c73..c79 and c178 of the investor's newest row
// (c1 = login key) in one transaction; the data columns enciphered. The
// state is read first, guarded, in the same transaction: when it is not the
// enciphered "false" the whole transaction rolls back (Moved, with c33 as
// stored in *stateNow).
UploadStatus UploadVerification(db::Database& database, const QString& login, const UploadData& data,
                                QString* stateNow = nullptr);
// The same on `connection`, without the connection guard.
UploadStatus UploadVerification(db::Database& database, const db::ConnectionPtr& connection, const QString& login,
                                const UploadData& data, QString* stateNow = nullptr);

// The in-memory record after a stored upload: the same enciphered values and
// the selfie picture.
void ApplyUpload(RInvestor& investor, const UploadData& data);

} // namespace verification
