/*
 * Turns the collected pictures and data into one all-or-nothing write on the investor's row, and
 * mirrors the result in memory. UploadVerification tests and encodes the pictures before it opens
 * the transaction, then checks the stored state and writes the columns, the state last.
 * ApplyUpload is the separate second step for the session's record and belongs after a Stored
 * result, or the session would show a request the database does not hold.
 */
#include "onboarding/verification_upload.h"

#include "core/cipher.h"
#include "core/investor_pictures.h"
#include "core/schema.h"
#include "core/sql_dialect.h"
#include "core/transaction.h"
#include "onboarding/verification_decision.h"

#include <QBuffer>
#include <QImageWriter>

#include <optional>

namespace verification {

QByteArray Jpeg(const QImage& image, int quality) {
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(false);
    // JPEG has no alpha channel, hence the conversion to plain RGB. A failed write gives empty
    // bytes, so a half-written picture is not passed on.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) return {};
    return bytes;
}

UploadStatus UploadVerification(db::Database& database, const QString& login, const UploadData& d, QString* stateNow) {
    if (database.CheckConnection() != 1) return UploadStatus::NoConnection;
    return UploadVerification(database, database.CON_4, login, d, stateNow);
}

UploadStatus UploadVerification(db::Database& database, const db::ConnectionPtr& c, const QString& login,
                                const UploadData& d, QString* stateNow) {
    // Bytes that do not decode as an image count as no selfie, just as empty ones do.
    if (d.selfieJpeg.isEmpty() || QImage::fromData(d.selfieJpeg).isNull()) return UploadStatus::NoSelfie;
    std::array<QString, 5> frames;
    // Encoded ahead of the transaction: a missing frame ends the upload before the row is touched,
    // and a rerun does not encode again.
    for (size_t i = 0; i < 5; ++i) {
        const QByteArray bytes = Jpeg(d.movement[i]);
        if (bytes.isEmpty()) return UploadStatus::NoFrames;
        frames[i] = PictureText(bytes);
    }
    const QString table = db::Schema::physicalName(QStringLiteral("Investors"));
    const RIdentityVerification& r = d.record;
    bool noRow = false;
    std::optional<QString> moved;   // the state found when it is not the one the wizard started from
    // One dropped connection runs the whole upload once more on a rebuilt one.
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(database, c, [&] {
        // The body may run twice, so what the first run found must not colour the outcome of the
        // second.
        noRow = false;
        moved.reset();
        // The state as stored, not the session's copy: another window or
        // client of the investor may have sent a request since this run began.
        db::Query find(c, QStringLiteral("select id, c33 from %1 where c1=? order by id desc")
                              .arg(db::dialect::GuardedTable(c->driver(), table)));
        // Several rows may carry the same login key; the descending order makes the first one read
        // the newest.
        find.bind(login);
        find.exec();
        if (!find.next()) {
            noRow = true;
            return false;
        }
        const qint64 id = find.value(0).toLongLong();
        // Both sides are enciphered text, so the test relies on "false" enciphering to the same
        // text each time.
        if (find.text(1) != requestState()) {
            moved = find.text(1);
            return false;
        }
        // Ends the read before the updates use the same connection.
        find.close();
        // The column list goes into the SQL text itself and must stay a constant from this code;
        // values are bound. "c36=?" becomes "update ... set c36=? where id=?", which is why the id
        // is bound last.
        auto update = [&](const QString& columns, const QVariantList& values) {
            db::Query q(c, QStringLiteral("update %1 set %2 where id=?").arg(table, columns));
            q.bindAll(values);
            q.bind(id);
            q.exec();
        };
        update(QStringLiteral("c36=?"), {PictureText(d.selfieJpeg)});
        for (size_t i = 0; i < 5; ++i)
            update(QString::fromLatin1(kMovementColumns[i]) + QStringLiteral("=?"), {frames[i]});
        // Values are matched to columns by position, so both lists must change together. The
        // deposit marker goes in as it is, being enciphered already.
        update(QStringLiteral("c37=?, c38=?, c39=?, c40=?, c41=?, c42=?, c45=?, c46=?, c50=?, c56=?, c57=?"),
               {Encipher(r.DateOfBirth), Encipher(r.PlaceOfBirth), Encipher(r.ID_Type), Encipher(r.ID_Valid),
                Encipher(r.ID_Number), Encipher(r.ID_Issued), Encipher(r.BTC_Balance_Initial),
                Encipher(r.BTC_Balance_Origin), Encipher(d.today), d.depositMarker, Encipher(QStringLiteral("-"))});
        // c178 stands between c78 and c79 because the SWIFT code comes before the beneficiary in
        // the values.
        update(QStringLiteral("c73=?, c74=?, c75=?, c76=?, c77=?, c78=?, c178=?, c79=?"),
               {Encipher(r.Salary), Encipher(r.BusActivity), Encipher(r.BankName), Encipher(r.BankAddress),
                Encipher(r.BankCurrency), Encipher(r.BankIBAN), Encipher(r.BankSWIFTCODE),
                Encipher(r.BankBeneficiary)});
        // The state last: the request counts as sent only with everything in place.
        update(QStringLiteral("c33=?"), {Encipher(QStringLiteral("waiting"))});
        return true;
    });
    // A missing row and a changed state both roll back; moved tells them apart, and noRow does the
    // same for StatusOf below.
    if (outcome == db::RerunOutcome::RolledBack && moved) {
        if (stateNow) *stateNow = *moved;
        return UploadStatus::Moved;
    }
    return db::StatusOf(outcome, noRow,
                        UploadStatus::Stored, UploadStatus::NoRow, UploadStatus::Busy, UploadStatus::Failed);
}

void ApplyUpload(RInvestor& investor, const UploadData& d) {
    investor.IsVerified = Encipher(QStringLiteral("waiting"));
    investor.Date_of_Request_Identity_Verification = Encipher(d.today);
    // Copied without Encipher, as in the row: the marker is already enciphered.
    investor.DepositEnabled = d.depositMarker;
    investor.Last_Deposit_Time = Encipher(QStringLiteral("-"));
    investor.Selfie = QImage::fromData(d.selfieJpeg);
    const RIdentityVerification& r = d.record;
    // Pairs of target and source; the loop below enciphers each plain value of the record into the
    // investor's field.
    const std::pair<QString*, const QString*> fields[] = {
        {&investor.DateOfBirth, &r.DateOfBirth},     {&investor.PlaceOfBirth, &r.PlaceOfBirth},
        {&investor.ID_Type, &r.ID_Type},             {&investor.ID_Valid, &r.ID_Valid},
        {&investor.ID_Number, &r.ID_Number},         {&investor.ID_Issued, &r.ID_Issued},
        {&investor.BTC_Balance_Initial, &r.BTC_Balance_Initial},
        {&investor.BTC_Balance_Origin, &r.BTC_Balance_Origin},
        {&investor.Salary, &r.Salary},               {&investor.BusActivity, &r.BusActivity},
        {&investor.BankName, &r.BankName},           {&investor.BankAddress, &r.BankAddress},
        {&investor.BankCurrency, &r.BankCurrency},   {&investor.BankIBAN, &r.BankIBAN},
        {&investor.BankSWIFTCODE, &r.BankSWIFTCODE}, {&investor.BankBeneficiary, &r.BankBeneficiary}};
    for (const auto& [to, from] : fields) *to = Encipher(*from);
}

} // namespace verification
