#pragma once
// The identity-verification request that another client of an investor (its
// own state and connections) sends: plain pictures of its own, dated
// 12.12.2026.
#include "core/database.h"
#include "onboarding/verification_upload.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace apptest {

// Stores the other client's request for `login` through `otherDatabase`, with
// `depositMarker` and `dateOfBirth`; the step fails unless it is stored.
inline void sendAnotherClientsRequest(db::Database& otherDatabase, const QString& login, const QString& depositMarker,
                                      const QString& dateOfBirth = {}) {
    verification::UploadData theirs;
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 200));
    theirs.selfieJpeg = verification::Jpeg(picture);
    for (QImage& frame : theirs.movement) frame = picture;
    theirs.record.DateOfBirth = dateOfBirth;
    theirs.today = QStringLiteral("12.12.2026");
    theirs.depositMarker = depositMarker;
    ASSERT_EQ(verification::UploadVerification(otherDatabase, login, theirs), verification::UploadStatus::Stored);
}

} // namespace apptest
