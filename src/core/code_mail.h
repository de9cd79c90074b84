#pragma once
// Confirmation codes, the code mails that carry them, the notice mails with
// their in-app copies, the support-ticket acknowledgement and the masked
// address shown in the code windows.
//
// The functions here hold no program state: the caller (the main window)
// passes the sender, the sending account (from the service settings), the
// investor's deciphered names and address, and a setter for its `Code2`.
#include "core/mail.h"

#include <QString>
#include <QStringList>
#include <functional>

struct ROptions;
struct RInvestor;

// The sending account as the service settings give it: login, password,
// ports and IMAP host deciphered, the clean-up switch as loaded.
MailAccount MailAccountFrom(const ROptions& options);
// Whether a failed send worker shows its error ("tssOn" in the settings).
bool ReportsThreadErrors(const ROptions& options);

// ---------------------------------------------------------------- codes

// A fresh confirmation code: decimal digits (count from the configuration,
// 6 by default), first digit never 0, from the secure generator.
QString NewConfirmationCode();
// A fresh captcha value: five decimal digits from the secure generator.
QString NewCaptchaValue();
// The comparison every code window makes: exact text, and an empty code
// (no code mail yet) never matches.
bool CodeMatches(const QString& typed, const QString& code);

// The address with the 2nd to next-to-last characters of its local part
// replaced by "*"; returned unchanged without "@", with "@" first, or with a
// local part of 1 or 2 characters.
QString CodeMail(const QString& mail);

// Text lines joined into a mail body, every line (the last one too) ending in CR LF.
QString JoinMailLines(const QStringList& lines);

// ---------------------------------------------------------------- code mails

enum class CodeMailKind { Login, Withdrawal, SwapBalance, DepositDistribution, Signature };

struct ComposedMail {
    QString subject;
    QString body;
};

ComposedMail ComposeCodeMail(CodeMailKind kind, const QString& firstName, const QString& surname, const QString& code);

// The investor a mail goes to: deciphered first name, surname and address.
struct MailRecipient {
    QString firstName;
    QString surname;
    QString address;
};

struct CodeMailResult {
    QString code;             // the new code, already handed to setCode
    TForm3::HandOff handOff;  // Started, or NotRunning (nothing sent, code still set)
};

// Draws a new code, hands it to `setCode` (the main window's Code2) before
// anything is sent, composes the mail of `kind` and hands it to the sender.
CodeMailResult SendCodeMail(CodeMailKind kind, TForm3& sender, const MailAccount& account, const MailRecipient& to,
                            const std::function<void(const QString&)>& setCode);

inline CodeMailResult Confirmation_Mail(TForm3& s, const MailAccount& a, const MailRecipient& to,
                                        const std::function<void(const QString&)>& setCode) {
    return SendCodeMail(CodeMailKind::Login, s, a, to, setCode);
}
inline CodeMailResult Withdrawal_Mail(TForm3& s, const MailAccount& a, const MailRecipient& to,
                                      const std::function<void(const QString&)>& setCode) {
    return SendCodeMail(CodeMailKind::Withdrawal, s, a, to, setCode);
}
inline CodeMailResult SB_Mail(TForm3& s, const MailAccount& a, const MailRecipient& to,
                              const std::function<void(const QString&)>& setCode) {
    return SendCodeMail(CodeMailKind::SwapBalance, s, a, to, setCode);
}
inline CodeMailResult DD_Mail(TForm3& s, const MailAccount& a, const MailRecipient& to,
                              const std::function<void(const QString&)>& setCode) {
    return SendCodeMail(CodeMailKind::DepositDistribution, s, a, to, setCode);
}
inline CodeMailResult Signature_Mail(TForm3& s, const MailAccount& a, const MailRecipient& to,
                                     const std::function<void(const QString&)>& setCode) {
    return SendCodeMail(CodeMailKind::Signature, s, a, to, setCode);
}

// ---------------------------------------------------------------- message store

// Where in-app copies of mails are kept (the `Messages` table). The owner of
// the message store implements it; every call returns what happened.
class MessageStore {
public:
    enum class Status {
        Stored,        // the row is written
        NoConnection,  // no database connection: nothing stored, the mail still goes out
        Failed,        // the row could not be stored: the notice mail is not sent
    };

    // A notice copy from the support side ("admin") to an investor.
    struct Notice {
        QString recipient;   // plain investor key: deciphered id + "_" + deciphered login
        QString subject;
        QString body;        // the mail body as sent
        bool mayReply = false;
        QString attachment;  // picture file path, or empty
    };

    // The acknowledgement of a new support ticket, a thread of its own from
    // "Support Center" to the investor, with the sender names "Support" and
    // "Center", reply off, number "-1", and the unread and ticket flags set.
    struct TicketAcknowledgement {
        QString recipient;           // plain investor key
        QString subject;
        QString body;
        QString storedFirstName;     // the investor's first name as stored (enciphered)
        QString storedSurname;       // the investor's surname as stored (enciphered)
        QString fixedC10;            // the configured value of column c10, stored unchanged
    };

    virtual ~MessageStore() = default;
    virtual Status SendMessage(const Notice& notice) = 0;
    virtual Status StoreTicketAcknowledgement(const TicketAcknowledgement& ack) = 0;
};

// ---------------------------------------------------------------- notice mails

// What a notice mail needs: the store of its in-app copy, the sender and the
// sending account.
struct NoticeMailer {
    MessageStore& store;
    TForm3& sender;
    MailAccount account;
};

struct NoticeMailResult {
    MessageStore::Status stored = MessageStore::Status::Failed;
    bool mailHandedOff = false;                       // false when the copy failed or the sender was not running
    TForm3::HandOff handOff = TForm3::HandOff::NotRunning;
};

// Stores the in-app copy (on the calling thread, over its connection), then
// mails the same subject and body to `mailAddress` unless storing failed.
NoticeMailResult SendNoticeMail(const NoticeMailer& mailer, const QString& recipient, const QString& mailAddress,
                                const ComposedMail& mail, const QString& attDir);

// The bodies of the notice mails (all arguments plain text).
ComposedMail ComposeWithDrawalConfirmation(const QString& name, const QString& surname, const QString& perc,
                                           const QString& allfunds, const QString& defcurrency,
                                           const QString& address, const QString& tag);
ComposedMail ComposeWithDrawalConfirmation2(const QString& name, const QString& surname, const QString& perc,
                                            const QString& defcurrency, const QString& address, const QString& tag,
                                            const QString& coin);
ComposedMail ComposeWithDrawalConfirmation3(const QString& name, const QString& surname, const QString& address,
                                            const QString& tag, const QString& coin2, const QString& quantity2,
                                            const QString& fee1, const QString& fee2);
ComposedMail ComposeWithDrawalConfirmation4(const QString& name, const QString& surname, const QString& address,
                                            const QString& tag, const QString& coin2, const QString& quantity2);
ComposedMail ComposeWithDrawalConfirmation5(const QString& name, const QString& surname, const QString& address,
                                            const QString& tag, const QString& coin2, const QString& quantity2);
ComposedMail ComposePrimaryPasswordControl(const QString& nname, const QString& surname);
ComposedMail ComposeSupportCenter(const QString& name, const QString& surname, const QString& ticketId);

NoticeMailResult WithDrawalConfirmation_Mail(const NoticeMailer& m, const QString& Recipient, const QString& name,
                                             const QString& Surname, const QString& Mail, const QString& Att_dir,
                                             const QString& perc, const QString& allfunds,
                                             const QString& defcurrency, const QString& Address, const QString& Tag);
NoticeMailResult WithDrawalConfirmation2_Mail(const NoticeMailer& m, const QString& Recipient, const QString& name,
                                              const QString& Surname, const QString& Mail, const QString& Att_dir,
                                              const QString& perc, const QString& defcurrency,
                                              const QString& Address, const QString& Tag, const QString& Coin);
NoticeMailResult WithDrawalConfirmation3_Mail(const NoticeMailer& m, const QString& Recipient, const QString& name,
                                              const QString& Surname, const QString& Mail, const QString& Att_dir,
                                              const QString& Address, const QString& Tag, const QString& Coin2,
                                              const QString& Quantity2, const QString& Fee1, const QString& Fee2);
NoticeMailResult WithDrawalConfirmation4_Mail(const NoticeMailer& m, const QString& Recipient, const QString& name,
                                              const QString& Surname, const QString& Mail, const QString& Att_dir,
                                              const QString& Address, const QString& Tag, const QString& Coin2,
                                              const QString& Quantity2);
NoticeMailResult WithDrawalConfirmation5_Mail(const NoticeMailer& m, const QString& Recipient, const QString& name,
                                              const QString& Surname, const QString& Mail, const QString& Att_dir,
                                              const QString& Address, const QString& Tag, const QString& Coin2,
                                              const QString& Quantity2);
NoticeMailResult PrimaryPasswordControl_Mail(const NoticeMailer& m, const QString& Recipient, const QString& NName,
                                             const QString& Surname, const QString& Mail, const QString& Att_dir);

// The logged-in investor as the ticket acknowledgement needs it.
struct TicketInvestor {
    MailRecipient mail;           // deciphered names and address
    QString investorKey;          // deciphered id + "_" + deciphered login
    QString storedFirstName;      // as stored (enciphered)
    QString storedSurname;
};

// The same, from the loaded investor record (stored form).
MailRecipient MailRecipientFrom(const RInvestor& investor);
TicketInvestor TicketInvestorFrom(const RInvestor& investor);

struct SupportCenterResult {
    TForm3::HandOff handOff = TForm3::HandOff::NotRunning;
    MessageStore::Status stored = MessageStore::Status::Failed;
};

// Mails the acknowledgement of ticket `ticketId`, then stores it as an
// in-app message; either step may fail without stopping the other.
SupportCenterResult SupportCenter_Mail(const NoticeMailer& m, const TicketInvestor& investor, const QString& ticketId);
