/*
 * Draws confirmation codes, composes the mails of the program as plain text and hands them to the
 * sender. Each mail starts as a list of lines that JoinMailLines turns into a body. Code mails go
 * through SendCodeMail, which publishes the code before sending; notices go through
 * SendNoticeMail, which stores the in-app copy first and mails second; the ticket acknowledgement
 * mails first and stores second. Account, recipient and ticket data are deciphered from the loaded
 * records before they reach these functions.
 */
#include "core/code_mail.h"
#include "platform/window_thread.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/settings.h"
#include "platform/config.h"
#include "platform/seams.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

namespace {

// Gives a number of exactly `digits` digits by shifting a random draw past the smallest such
// number. For 6 digits low is 100000, the draw lies below 900000 and the result between 100000 and
// 999999. The callers here ask for 5 to 9 digits; from 20 digits on, 9 * low would no longer fit
// 64 bits.
QString cm_randomDigits(int digits) {
    quint64 low = 1;
    for (int i = 1; i < digits; ++i) low *= 10;
    return QString::number(low + platform::RandomBelow(9 * low));
}

const QString cm_kBestRegards = QStringLiteral("Best regards");
const QString cm_kTeam = QStringLiteral("Quillmont team");
// Tenth line of the code mails whose loginWarning is false; the login mail has its own wording in
// ComposeCodeMail.
const QString cm_kAttackerA = QStringLiteral(
    "The attacker knows your login, primary and secondary password. Go to the Quillmont application, use secondary "
    "password and security question to secure Your account again.");

// The parts of a code mail that differ by kind. The pointers refer to string literals, so the
// struct can be returned and copied freely. The numbers in x3 and x9 are the positions of these
// lines in the list ComposeCodeMail builds.
struct cm_CodeMailText {
    const char* subject;
    const char* x3;
    const char* x9;
    bool loginWarning;  // line 10: the login variant instead of the common one
};

// A new CodeMailKind needs a case of its own here: without one it falls through to the last return
// and the mail goes out with an empty subject and empty explanations.
cm_CodeMailText cm_codeText(CodeMailKind kind) {
    switch (kind) {
    case CodeMailKind::Login:
        return {"Quillmont login confirmation",
                "This is confirmation mail of Your login on Quillmont platform. Please, do not replay. We are sending "
                "the code that you enter in the application during login",
                "If you do not recognize this e-mail, it means that someone is trying login on the Quillmont platform "
                "with Your data.",
                true};
    case CodeMailKind::Withdrawal:
        return {"Quillmont withdrawal request",
                "This is confirmation mail of Your withdrawal request on Quillmont platform. Please, do not replay. We "
                "are sending the code that you enter in the application during withdrawal process",
                "If you do not recognize this e-mail, it means that someone is trying to withdraw Your funds on the "
                "Quillmont platform with Your data.",
                false};
    case CodeMailKind::SwapBalance:
        return {"Quillmont swap balance request",
                "This is confirmation mail of Your Swap Balance request on Quillmont platform. Please, do not replay. "
                "We are sending the code that you enter in the application during swap balance process",
                "If you do not recognize this e-mail, it means that someone is trying to swap Your balance on the "
                "Quillmont platform with Your data.",
                false};
    case CodeMailKind::DepositDistribution:
        return {"Quillmont deposit distribution request",
                "This is confirmation mail of Your Deposit Distribution request on Quillmont platform. Please, do not "
                "replay. We are sending the code that you enter in the application during deposit distribution "
                "process",
                "If you do not recognize this e-mail, it means that someone is trying to distribute Your deposits on "
                "the Quillmont platform with Your data.",
                false};
    case CodeMailKind::Signature:
        return {"Quillmont payment signature",
                "This is confirmation mail of Your signature request on Quillmont platform. Please, do not replay. We "
                "are sending the code that you enter in the application during signature process",
                "If you do not recognize this e-mail, it means that someone is trying to sign Your payment on the "
                "Quillmont platform with Your data.",
                false};
    }
    return {"", "", "", false};
}

QString cm_greeting(const QString& name, const QString& surname) {
    return QStringLiteral("Dear ") + name + QLatin1Char(' ') + surname;
}

// Greeting, empty line, the given lines, empty line, closing.
QString cm_noticeBody(const QString& name, const QString& surname, const QStringList& between) {
    // A null QString in the list becomes a blank line, because JoinMailLines ends each entry with
    // CR LF. Two lines in `between` give a body of seven: greeting, blank, the two, blank and the
    // two closing lines.
    QStringList lines{cm_greeting(name, surname), QString()};
    lines += between;
    lines << QString() << cm_kBestRegards << cm_kTeam;
    return JoinMailLines(lines);
}


} // namespace

MailAccount MailAccountFrom(const ROptions& options) {
    MailAccount a;
    // Login and password are passed on exactly as deciphered; only the ports and the host are
    // trimmed.
    a.user = Decipher(options.ml);
    a.password = Decipher(options.hs);
    bool ok = false;
    const int smtp = Decipher(options.SMTP).trimmed().toInt(&ok);
    // A port that is not a whole number becomes 0: " 587 " gives 587, "abc" or an empty text gives
    // 0. The same holds for the IMAP port, which sets `ok` afresh.
    a.smtpPort = ok ? smtp : 0;
    const int imap = Decipher(options.IMAP).trimmed().toInt(&ok);
    a.imapPort = ok ? imap : 0;
    a.imapHost = Decipher(options.IMAPhost).trimmed();
    // Already a plain switch in the options, so it is copied without deciphering.
    a.deleteAfterSend = options.IMAPdeleteMails;
    return a;
}

MailRecipient MailRecipientFrom(const RInvestor& investor) {
    // The address is trimmed so that stray spaces in the stored value do not reach the sender; the
    // names stay as stored. The values follow the field order of MailRecipient.
    return {Decipher(investor.name), Decipher(investor.Surname), Decipher(investor.Mail).trimmed()};
}

TicketInvestor TicketInvestorFrom(const RInvestor& investor) {
    // Id "12" and login "demo" give the key "12_demo". The two names are passed a second time in
    // their stored form, because the ticket acknowledgement hands them to the message store
    // enciphered, while the mail needs them readable.
    return {MailRecipientFrom(investor), Decipher(investor.id) + QLatin1Char('_') + Decipher(investor.login),
            investor.name, investor.Surname};
}

// The option is compared as loaded, without deciphering, and case counts: anything but exactly
// "tssOn" means off.
bool ReportsThreadErrors(const ROptions& options) { return options.ThreadErrors == QLatin1String("tssOn"); }

QString NewConfirmationCode() {
    // The configured count is held between 6 and 9: a setting of 4 gives 6 digits, a setting of 12
    // gives 9, and a missing one gives 6.
    const int digits = std::clamp(platform::Config::current().integer(QStringLiteral("mail/code_digits"), 6), 6, 9);
    return cm_randomDigits(digits);
}

// Lies between 10000 and 99999, so the text has five characters without padding.
QString NewCaptchaValue() { return cm_randomDigits(5); }

// The emptiness check is needed because an empty entry would otherwise equal a code not yet set.
// Nothing is trimmed here: "482913 " with a trailing space does not match "482913".
bool CodeMatches(const QString& typed, const QString& code) { return !code.isEmpty() && typed == code; }

// Masks by the first "@"; the domain after it stays readable. The result is for display only,
// since the address cannot be rebuilt from it.
QString CodeMail(const QString& mail) {
    const qsizetype at = mail.indexOf(QLatin1Char('@'));
    if (at < 1) return mail;  // no "@", or "@" first
    QString local = mail.left(at);
    if (local.size() >= 3)
        for (qsizetype i = 1; i + 1 < local.size(); ++i) local[i] = QLatin1Char('*');
    return local + mail.mid(at);
}

// An empty list gives an empty body; an empty entry gives a bare CR LF, which is how the composers
// make blank lines.
QString JoinMailLines(const QStringList& lines) {
    QString out;
    for (const QString& l : lines) out += l + QStringLiteral("\r\n");
    return out;
}

// Merges the texts of the kind with the greeting and the code. Only the login mail speaks of the
// primary password alone as known; the other kinds name the secondary one too.
ComposedMail ComposeCodeMail(CodeMailKind kind, const QString& firstName, const QString& surname, const QString& code) {
    const cm_CodeMailText t = cm_codeText(kind);
    const QString x10 = t.loginWarning
                            ? QStringLiteral("The attacker knows your login and primary password. Go to the Quillmont "
                                             "application, use secondary password and security question to secure "
                                             "Your account again.")
                            : cm_kAttackerA;
    // The order is the layout of the mail: x3, x9 and x10 must stay the third, ninth and tenth
    // entries for their names to hold.
    const QStringList lines{cm_greeting(firstName, surname),
                            QString(),
                            QString::fromLatin1(t.x3),
                            QString(),
                            QStringLiteral("          Code : ") + code,
                            QString(),
                            QStringLiteral("Code is not transferable to another installation"),
                            QString(),
                            QString::fromLatin1(t.x9),
                            x10,
                            QStringLiteral("After changing passwords, all previous logins will be terminated."),
                            QString(),
                            cm_kBestRegards,
                            cm_kTeam};
    return {QString::fromLatin1(t.subject), JoinMailLines(lines)};
}

CodeMailResult SendCodeMail(CodeMailKind kind, TForm3& sender, const MailAccount& account, const MailRecipient& to,
                            const std::function<void(const QString&)>& setCode) {
    CodeMailResult r;
    r.code = NewConfirmationCode();
    // Set before the mail is handed over, so the code is already in place when the investor can
    // read it. An empty setter is skipped; the code then reaches the caller only through the
    // result.
    if (setCode) setCode(r.code);
    const ComposedMail m = ComposeCodeMail(kind, to.firstName, to.surname, r.code);
    // The empty last argument means no attachment. If the sender is not running, the result says
    // so in handOff, but the code has already been set and stays valid for CodeMatches.
    r.handOff = sender.Gmail(account, to.address, m.subject, m.body, QString());
    return r;
}

// ---------------------------------------------------------------- notices

NoticeMailResult SendNoticeMail(const NoticeMailer& mailer, const QString& recipient, const QString& mailAddress,
                                const ComposedMail& mail, const QString& attDir) {
    // Starts as Failed and NotRunning, so the early return below reports truthfully that nothing
    // was mailed.
    NoticeMailResult r;
    // Filled in field order; the `false` is mayReply, so an investor cannot answer a notice copy.
    MessageStore::Notice notice{recipient, mail.subject, mail.body, false, attDir};
    r.stored = mailer.store.SendMessage(notice);
    // NoConnection is deliberately let through: the mail then goes out without an in-app copy, and
    // the result carries both facts.
    if (r.stored == MessageStore::Status::Failed) return r;  // the copy failed: no mail
    r.handOff = mailer.sender.Gmail(mailer.account, mailAddress, mail.subject, mail.body, attDir);
    // Started means the sender took the mail over, not that it was delivered.
    r.mailHandedOff = r.handOff == TForm3::HandOff::Started;
    return r;
}

// The form for all currencies at once. Every value arrives as finished text and is inserted
// unchecked, so formatting and units are up to the caller: perc "25" reads "25 % of profit from
// all cryptocurrencies".
ComposedMail ComposeWithDrawalConfirmation(const QString& name, const QString& surname, const QString& perc,
                                           const QString& allfunds, const QString& defcurrency,
                                           const QString& address, const QString& tag) {
    return {QStringLiteral("Quillmont withdraw confirmation"),
            cm_noticeBody(name, surname,
                       {QStringLiteral("We would like to confirm Your withdrawal request."), QString(),
                        perc + QStringLiteral(" % of profit from all cryptocurrencies You currently own"),
                        QStringLiteral("Withdraw all funds and finish automated trading : ") + allfunds,
                        QStringLiteral("Default withdraw cryptocurrency : ") + defcurrency,
                        QStringLiteral("Your Address : ") + address, QStringLiteral("Tag : ") + tag,
                        QStringLiteral("State : pending"), QString(),
                        QStringLiteral("Please note that Quillmont will pay off our share of profit. Also take note "
                                       "of the fees associated with transferring funds")})};
}

// The form for a single currency: the coin is named in upper case in the profit line, and there is
// no line about finishing automated trading.
ComposedMail ComposeWithDrawalConfirmation2(const QString& name, const QString& surname, const QString& perc,
                                            const QString& defcurrency, const QString& address, const QString& tag,
                                            const QString& coin) {
    return {QStringLiteral("Quillmont withdraw confirmation"),
            cm_noticeBody(name, surname,
                       {QStringLiteral("We would like to confirm Your withdrawal request."), QString(),
                        perc + QStringLiteral(" % of profit from ") + coin.toUpper() +
                            QStringLiteral(" cryptocurrency You currently own"),
                        QStringLiteral("Default withdraw cryptocurrency : ") + defcurrency,
                        QStringLiteral("Your Address : ") + address, QStringLiteral("Tag : ") + tag,
                        QStringLiteral("State : pending"), QString(),
                        QStringLiteral("Please note that Quillmont will pay off our share of profit. Also take note "
                                       "of the fees associated with transferring funds")})};
}

ComposedMail ComposeWithDrawalConfirmation3(const QString& name, const QString& surname, const QString& address,
                                            const QString& tag, const QString& coin2, const QString& quantity2,
                                            const QString& fee1, const QString& fee2) {
    // Upper-cased once, since four lines below use it. With "btc" and "0.5" the quantity line
    // reads "Quantity : 0.5 BTC", and both fees get the same unit.
    const QString coin = coin2.toUpper();
    return {QStringLiteral("Quillmont withdraw confirmation"),
            cm_noticeBody(name, surname,
                       {QStringLiteral("We received Your withdrawal request."), QString(),
                        QStringLiteral("Currency : ") + coin,
                        QStringLiteral("Quantity : ") + quantity2 + QLatin1Char(' ') + coin,
                        QStringLiteral("Quillmont fee : ") + fee1 + QLatin1Char(' ') + coin,
                        QStringLiteral("Blockchain fee : ") + fee2 + QLatin1Char(' ') + coin,
                        QStringLiteral("Your Address : ") + address, QStringLiteral("Tag : ") + tag,
                        QStringLiteral("State : pending"), QString(),
                        QStringLiteral("Please, take note of the fees associated with transferring funds")})};
}

namespace {
// Shared body of the two fee withdrawals, which differ only in subject and first sentence. Unlike
// ComposeWithDrawalConfirmation3, it adds no coin after the quantity and names the address as the
// company's own.
ComposedMail cm_feeWithdrawal(const QString& subject, const QString& first, const QString& name, const QString& surname,
                           const QString& address, const QString& tag, const QString& coin2,
                           const QString& quantity2) {
    return {subject, cm_noticeBody(name, surname,
                                {first, QString(), QStringLiteral("Currency : ") + coin2.toUpper(),
                                 QStringLiteral("Quantity : ") + quantity2,
                                 QStringLiteral("Quillmont Address : ") + address, QStringLiteral("Tag : ") + tag,
                                 QStringLiteral("State : pending")})};
}
} // namespace

// Supplies the monthly fee wording; a change to the layout belongs in cm_feeWithdrawal and then
// reaches the activation fee mail too.
ComposedMail ComposeWithDrawalConfirmation4(const QString& name, const QString& surname, const QString& address,
                                            const QString& tag, const QString& coin2, const QString& quantity2) {
    return cm_feeWithdrawal(QStringLiteral("Quillmont Consumer account monthly fee withdraw confirmation"),
                         QStringLiteral("We would like to confirm our Consumer account monthly fee withdrawal request."),
                         name, surname, address, tag, coin2, quantity2);
}

ComposedMail ComposeWithDrawalConfirmation5(const QString& name, const QString& surname, const QString& address,
                                            const QString& tag, const QString& coin2, const QString& quantity2) {
    return cm_feeWithdrawal(QStringLiteral("Quillmont product activation fee withdraw confirmation"),
                         QStringLiteral("We would like to confirm our product activation fee withdrawal request."),
                         name, surname, address, tag, coin2, quantity2);
}

// Only words the notice about a changed primary password; the logging out it speaks of is not done
// here. The two sentences are separate entries, so they appear on separate lines.
ComposedMail ComposePrimaryPasswordControl(const QString& nname, const QString& surname) {
    return {QStringLiteral("Quillmont primary password control"),
            cm_noticeBody(nname, surname,
                       {QStringLiteral("We inform you that your current primary password is different from the one "
                                       "you used when logging in."),
                        QStringLiteral(" For this reason, you have been logged out of the system. Please try logging "
                                       "in again.")})};
}

// Lists the whole body itself but keeps the layout of cm_noticeBody. The "#" is added here, so
// ticketId comes without it: "42" reads "#42".
ComposedMail ComposeSupportCenter(const QString& name, const QString& surname, const QString& ticketId) {
    return {QStringLiteral("Quillmont request received"),
            JoinMailLines({cm_greeting(name, surname), QString(),
                           QStringLiteral("We received your request and it is being reviewed by our support staff. "),
                           QStringLiteral("We will respond to you in a timely manner to either resolve your ticket or "
                                          "request additional information."),
                           QString(), QStringLiteral("Your ticket identification number is : #") + ticketId, QString(),
                           QStringLiteral("Do not submit duplicate tickets"), QString(), cm_kBestRegards, cm_kTeam})};
}

NoticeMailResult WithDrawalConfirmation_Mail(const NoticeMailer& m, const QString& Recipient, const QString& name,
                                             const QString& Surname, const QString& Mail, const QString& Att_dir,
                                             const QString& perc, const QString& allfunds,
                                             const QString& defcurrency, const QString& Address, const QString& Tag) {
    // Recipient and Mail address the same investor in two ways: Recipient is the key for the
    // in-app copy, Mail the address for the sender. Both are QString, as are the other texts, so a
    // swapped argument still compiles; check the order when changing a signature.
    return SendNoticeMail(m, Recipient, Mail,
                          ComposeWithDrawalConfirmation(name, Surname, perc, allfunds, defcurrency, Address, Tag),
                          Att_dir);
}

NoticeMailResult WithDrawalConfirmation2_Mail(const NoticeMailer& m, const QString& Recipient, const QString& name,
                                              const QString& Surname, const QString& Mail, const QString& Att_dir,
                                              const QString& perc, const QString& defcurrency,
                                              const QString& Address, const QString& Tag, const QString& Coin) {
    // The coin comes last here and in the composer, after address and tag.
    return SendNoticeMail(m, Recipient, Mail,
                          ComposeWithDrawalConfirmation2(name, Surname, perc, defcurrency, Address, Tag, Coin), Att_dir);
}

NoticeMailResult WithDrawalConfirmation3_Mail(const NoticeMailer& m, const QString& Recipient, const QString& name,
                                              const QString& Surname, const QString& Mail, const QString& Att_dir,
                                              const QString& Address, const QString& Tag, const QString& Coin2,
                                              const QString& Quantity2, const QString& Fee1, const QString& Fee2) {
    // The fees follow the quantity: Fee1 is shown as the company's fee, Fee2 as the blockchain
    // fee.
    return SendNoticeMail(
        m, Recipient, Mail,
        ComposeWithDrawalConfirmation3(name, Surname, Address, Tag, Coin2, Quantity2, Fee1, Fee2), Att_dir);
}

NoticeMailResult WithDrawalConfirmation4_Mail(const NoticeMailer& m, const QString& Recipient, const QString& name,
                                              const QString& Surname, const QString& Mail, const QString& Att_dir,
                                              const QString& Address, const QString& Tag, const QString& Coin2,
                                              const QString& Quantity2) {
    return SendNoticeMail(m, Recipient, Mail,
                          ComposeWithDrawalConfirmation4(name, Surname, Address, Tag, Coin2, Quantity2), Att_dir);
}

NoticeMailResult WithDrawalConfirmation5_Mail(const NoticeMailer& m, const QString& Recipient, const QString& name,
                                              const QString& Surname, const QString& Mail, const QString& Att_dir,
                                              const QString& Address, const QString& Tag, const QString& Coin2,
                                              const QString& Quantity2) {
    return SendNoticeMail(m, Recipient, Mail,
                          ComposeWithDrawalConfirmation5(name, Surname, Address, Tag, Coin2, Quantity2), Att_dir);
}

NoticeMailResult PrimaryPasswordControl_Mail(const NoticeMailer& m, const QString& Recipient, const QString& NName,
                                             const QString& Surname, const QString& Mail, const QString& Att_dir) {
    // Like the other notices, this one is not mailed when its copy could not be stored.
    return SendNoticeMail(m, Recipient, Mail, ComposePrimaryPasswordControl(NName, Surname), Att_dir);
}

// Runs opposite to SendNoticeMail: the mail goes first and its outcome is not tested, so the
// acknowledgement is stored even when the sender is not running.
SupportCenterResult SupportCenter_Mail(const NoticeMailer& m, const TicketInvestor& investor, const QString& ticketId) {
    SupportCenterResult r;
    const ComposedMail mail = ComposeSupportCenter(investor.mail.firstName, investor.mail.surname, ticketId);
    r.handOff = m.sender.Gmail(m.account, investor.mail.address, mail.subject, mail.body, QString());
    // Filled in field order. The key, subject and body are plain text, while the two sender-side
    // names go over enciphered, as the investor record holds them; swapping in the readable names
    // from `investor.mail` would break that form.
    MessageStore::TicketAcknowledgement ack{
        investor.investorKey, mail.subject, mail.body, investor.storedFirstName, investor.storedSurname,
        platform::Config::current().text(QStringLiteral("mail/support_c10"), QString())};
    // Reported beside handOff and not merged with it, so the caller can tell a failed copy from a
    // mail that was not taken over.
    r.stored = m.store.StoreTicketAcknowledgement(ack);
    return r;
}
