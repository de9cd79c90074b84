/*
 * Holds the rules and database steps of a new registration, apart from the windows that collect
 * the input. The forms are checked first, with refusals returned as message lists; FillPersonal,
 * CompanyRecord and ApplyRegistrationLocation then turn plain input into enciphered record fields,
 * and the password steps compare against the digests FillPersonal stored. InsertNewUser comes last
 * and writes the finished record and an activity row in one transaction. The plain query helpers
 * do not catch database errors, so these reach the caller, while the transactional functions
 * report a status.
 */
#include "onboarding/registration.h"
#include "core/transaction.h"

#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/settings.h"
#include "core/sql_dialect.h"
#include "platform/seams.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace registration {

// ---------------------------------------------------------------- policy

QList<PolicyRow> PolicyRows(const ROptions& o, const QString& tssOnCipher) {
    // The settings reach this function in three notations, so there is one small reader for each,
    // and all end in the same two words.
    auto state = [](bool on) { return on ? QStringLiteral("enabled") : QStringLiteral("disabled"); };
    // Plain text: "tssOn" alone means enabled, and an empty setting reads as disabled.
    auto open = [&](const QString& v) { return state(v == QLatin1String("tssOn")); };
    // Compared with the enciphered marker from the caller without deciphering, so tssOnCipher must
    // have exactly the form in which the options hold it.
    auto fiat = [&](const QString& v) { return state(v == tssOnCipher); };
    // The other way round: "false" alone disables, so an empty or unknown value reads as enabled.
    auto product = [&](const QString& v) { return state(v != QLatin1String("false")); };
    const QString on = state(true);
    // The second value is the EUR column, the third USD. Products have no EUR state and leave that
    // cell empty; the crypto rows depend on no setting.
    return {
        {QStringLiteral("Account opening"), open(o.CanRegisterEURAccount), open(o.CanRegisterUSDAccount)},
        {QStringLiteral("Fiat deposits"), fiat(o.CanEURDeposit), fiat(o.CanUSDDeposit)},
        {QStringLiteral("Fiat withdrawals"), fiat(o.CanEURWithdraw), fiat(o.CanUSDWithdraw)},
        {QStringLiteral("Crypto deposits"), on, on},
        {QStringLiteral("Crypto withdrawals"), on, on},
        {QStringLiteral("Automated trading"), {}, product(o.AutomatedTrading)},
        {QStringLiteral("Regular saving"), {}, product(o.RegularSaving)},
        {QStringLiteral("Consumer account"), {}, product(o.ConsumerAccount)},
        {QStringLiteral("Free trading"), {}, product(o.FreeTrading)},
        {QStringLiteral("Safe box"), {}, product(o.SF)},
        {QStringLiteral("Swap balance"), {}, product(o.SwapBalance)},
        {QStringLiteral("Deposit distrubiton"), {}, product(o.DD)},
    };
}

// ---------------------------------------------------------------- inputs

const QStringList& Countries() {
    // Created once on first use and shared by reference. The spelling matters beyond display:
    // IsBannedCountry compares a name as it stands, so an entry renamed here would no longer match
    // a row in the banned table that keeps the old text.
    static const QStringList list{
        QStringLiteral("Afghanistan"), QStringLiteral("Albania"), QStringLiteral("Algeria"),
        QStringLiteral("Andorra"), QStringLiteral("Angola"), QStringLiteral("Antigua and Barbuda"),
        QStringLiteral("Argentina"), QStringLiteral("Armenia"), QStringLiteral("Australia"),
        QStringLiteral("Austria"), QStringLiteral("Azerbaijan"), QStringLiteral("Bahamas"),
        QStringLiteral("Bahrain"), QStringLiteral("Bangladesh"), QStringLiteral("Barbados"),
        QStringLiteral("Belarus"), QStringLiteral("Belgium"), QStringLiteral("Belize"), QStringLiteral("Benin"),
        QStringLiteral("Bhutan"), QStringLiteral("Bolivia"), QStringLiteral("Bosnia and Herzegovina"),
        QStringLiteral("Botswana"), QStringLiteral("Brazil"), QStringLiteral("Brunei"),
        QStringLiteral("Bulgaria"), QStringLiteral("Burkina Faso"), QStringLiteral("Burundi"),
        QStringLiteral("Cabo Verde"), QStringLiteral("Cambodia"), QStringLiteral("Cameroon"),
        QStringLiteral("Canada"), QStringLiteral("Central African Republic"), QStringLiteral("Chad"),
        QStringLiteral("Chile"), QStringLiteral("China"), QStringLiteral("Colombia"), QStringLiteral("Comoros"),
        QStringLiteral("Congo"), QStringLiteral("Costa Rica"), QStringLiteral("Cote d’Ivoire"),
        QStringLiteral("Croatia"), QStringLiteral("Cuba"), QStringLiteral("Cyprus"),
        QStringLiteral("Czech Republic"), QStringLiteral("Denmark"), QStringLiteral("Djibouti"),
        QStringLiteral("Dominica"), QStringLiteral("Dominican Republic"),
        QStringLiteral("East Timor (Timor-Leste)"), QStringLiteral("Ecuador"), QStringLiteral("Egypt"),
        QStringLiteral("El Salvador"), QStringLiteral("Equatorial Guinea"), QStringLiteral("Eritrea"),
        QStringLiteral("Estonia"), QStringLiteral("Eswatini"), QStringLiteral("Ethiopia"),
        QStringLiteral("Fiji"), QStringLiteral("Finland"), QStringLiteral("France"), QStringLiteral("Gabon"),
        QStringLiteral("Gambia"), QStringLiteral("Georgia"), QStringLiteral("Germany"), QStringLiteral("Ghana"),
        QStringLiteral("Greece"), QStringLiteral("Grenada"), QStringLiteral("Guatemala"),
        QStringLiteral("Guinea"), QStringLiteral("Guinea-Bissau"), QStringLiteral("Guyana"),
        QStringLiteral("Haiti"), QStringLiteral("Honduras"), QStringLiteral("Hungary"),
        QStringLiteral("Iceland"), QStringLiteral("India"), QStringLiteral("Indonesia"), QStringLiteral("Iran"),
        QStringLiteral("Iraq"), QStringLiteral("Ireland"), QStringLiteral("Israel"), QStringLiteral("Italy"),
        QStringLiteral("Jamaica"), QStringLiteral("Japan"), QStringLiteral("Jordan"),
        QStringLiteral("Kazakhstan"), QStringLiteral("Kenya"), QStringLiteral("Kiribati"),
        QStringLiteral("Korea, North"), QStringLiteral("Korea, South"), QStringLiteral("Kosovo"),
        QStringLiteral("Kuwait"), QStringLiteral("Kyrgyzstan"), QStringLiteral("Laos"),
        QStringLiteral("Latvia"), QStringLiteral("Lebanon"), QStringLiteral("Lesotho"),
        QStringLiteral("Liberia"), QStringLiteral("Libya"), QStringLiteral("Liechtenstein"),
        QStringLiteral("Lithuania"), QStringLiteral("Luxembourg"), QStringLiteral("Macau"),
        QStringLiteral("Madagascar"), QStringLiteral("Malawi"), QStringLiteral("Malaysia"),
        QStringLiteral("Maldives"), QStringLiteral("Mali"), QStringLiteral("Malta"),
        QStringLiteral("Marshall Islands"), QStringLiteral("Martinique"), QStringLiteral("Mauritius"),
        QStringLiteral("Mexico"), QStringLiteral("Micronesia, Federated States of"), QStringLiteral("Moldova"),
        QStringLiteral("Monaco"), QStringLiteral("Mongolia"), QStringLiteral("Montenegro"),
        QStringLiteral("Morocco"), QStringLiteral("Mozambique"), QStringLiteral("Myanmar"),
        QStringLiteral("Namibia"), QStringLiteral("Nauru"), QStringLiteral("Nepal"),
        QStringLiteral("Netherlands"), QStringLiteral("New Zealand"), QStringLiteral("Nicaragua"),
        QStringLiteral("Nigeria"), QStringLiteral("North Macedonia"), QStringLiteral("North Korea"),
        QStringLiteral("Norway"), QStringLiteral("Oman"), QStringLiteral("Pakistan"), QStringLiteral("Palau"),
        QStringLiteral("Palestine"), QStringLiteral("Panama"), QStringLiteral("Papua New Guinea"),
        QStringLiteral("Paraguay"), QStringLiteral("Peru"), QStringLiteral("Philippines"),
        QStringLiteral("Poland"), QStringLiteral("Portugal"), QStringLiteral("Qatar"),
        QStringLiteral("Romania"), QStringLiteral("Russia"), QStringLiteral("Rwanda"),
        QStringLiteral("Saint Kitts and Nevis"), QStringLiteral("Saint Lucia"),
        QStringLiteral("Saint Vincent and the Grenadines"), QStringLiteral("Samoa"),
        QStringLiteral("San Marino"), QStringLiteral("Sao Tome and Principe"), QStringLiteral("Saudi Arabia"),
        QStringLiteral("Senegal"), QStringLiteral("Serbia"), QStringLiteral("Seychelles"),
        QStringLiteral("Sierra Leone"), QStringLiteral("Singapore"), QStringLiteral("Slovakia"),
        QStringLiteral("Slovenia"), QStringLiteral("Solomon Islands"), QStringLiteral("Somalia"),
        QStringLiteral("South Africa"), QStringLiteral("South Sudan"), QStringLiteral("Spain"),
        QStringLiteral("Sri Lanka"), QStringLiteral("Sudan"), QStringLiteral("Suriname"),
        QStringLiteral("Sweden"), QStringLiteral("Switzerland"), QStringLiteral("Syria"),
        QStringLiteral("Taiwan"), QStringLiteral("Tajikistan"), QStringLiteral("Tanzania"),
        QStringLiteral("Thailand"), QStringLiteral("Togo"), QStringLiteral("Tonga"),
        QStringLiteral("Trinidad and Tobago"), QStringLiteral("Tunisia"), QStringLiteral("Turkey"),
        QStringLiteral("Turkmenistan"), QStringLiteral("Tuvalu"), QStringLiteral("Uganda"),
        QStringLiteral("Ukraine"), QStringLiteral("United Arab Emirates"), QStringLiteral("United Kingdom"),
        QStringLiteral("United States"), QStringLiteral("Uruguay"), QStringLiteral("Uzbekistan"),
        QStringLiteral("Vanuatu"), QStringLiteral("Vatican City"), QStringLiteral("Venezuela"),
        QStringLiteral("Vietnam"), QStringLiteral("Yemen"), QStringLiteral("Zambia"),
        QStringLiteral("Zimbabwe")};
    return list;
}

// Returns an empty text when nothing is found. The test looks for the word anywhere in any letter
// case: "myAdmin1" becomes "MYADMIN1" and is refused because of ADMIN. The first hit in list order
// is reported, so "rootsupport" names SUPPORT, not ROOT.
QString ForbiddenWordMessage(const QString& text) {
    const QString upper = text.toUpper();
    for (const char* word : {"QUILLMONT", "SUPPORT", "CENTER", "ADMIN", "ROOT"})
        if (upper.contains(QLatin1String(word))) return QLatin1String(word) + QStringLiteral(" is not allowed word");
    return {};
}

// 255 is the longest length accepted. size() counts UTF-16 units, so a character outside the basic
// plane, such as most emoji, counts as two.
bool TooLong(const QString& text) { return text.size() >= 256; }

// The table name is put into the statement as text and must come from the program, not from input;
// the country is bound as a value. It is bound in plain form, so the table has to hold plain
// names.
bool IsBannedCountry(const db::ConnectionPtr& connection, const QString& bannedTable, const QString& country) {
    db::Query q(connection, QStringLiteral("select c1 from %1 where c1=?").arg(bannedTable));
    q.bind(country);
    q.exec();
    return q.next();
}

// ---------------------------------------------------------------- company form

QString MemoText(const QString& text) {
    // Brings mixed line ends to "\r\n" by way of "\n". The pairs must be reduced first: otherwise
    // the "\r" of a "\r\n" would turn into a second line break. "a\nb" grows from three characters
    // to four.
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Runs through all checks and does not stop at the first, so the form can show the refusals
// together; an empty list means the data are accepted. isBanned is called without a test and must
// be set, as an empty std::function throws. Website and tax ID are optional and not checked.
QList<Message> CompanyRefusals(const CompanyInput& in, const std::function<bool(const QString&)>& isBanned) {
    QList<Message> out;
    if (isBanned(in.incorporationCountry))
        out << Message{QStringLiteral("Company is incomporated in banned country. Can not continue")};
    if (isBanned(in.operatingCountry)) out << Message{QStringLiteral("Company acts in banned country. Can not continue")};
    // The length is taken after MemoText, so a line break counts as two characters: 48 letters and
    // one break make 50 and pass.
    if (MemoText(in.description).size() < 50)
        out << Message{QStringLiteral("Business description has not minimal 50 characters"), true};
    const QString empty = QStringLiteral(" can not be empty");
    if (in.name.isEmpty()) out << Message{QStringLiteral("Company legal name") + empty};
    if (in.form.isEmpty()) out << Message{QStringLiteral("Company legal form") + empty};
    if (in.businessType.isEmpty()) out << Message{QStringLiteral("Business type") + empty};
    if (in.registrationNumber.isEmpty()) out << Message{QStringLiteral("Company registration number") + empty};
    if (in.dateOfRegistration.isEmpty()) out << Message{QStringLiteral("Date of company registration") + empty};
    if (in.equityHolders <= 0) out << Message{QStringLiteral("Number of equity holders can not lower than 1")};
    if (in.equityHolder.isEmpty()) out << Message{QStringLiteral("Equityholder #1 full name") + empty};
    return out;
}

// Checks nothing itself, so CompanyRefusals has to run before it. The input stays plain and the
// returned record holds enciphered text throughout, the number of holders as its decimal digits.
RCompany CompanyRecord(const CompanyInput& in) {
    RCompany c;
    c.name = Encipher(in.name);
    c.Form = Encipher(in.form);
    c.Website = Encipher(in.website);
    c.BusinessType = Encipher(in.businessType);
    // Converted in the same way as for the length check, so the text stored is the text that was
    // measured.
    c.BusinessDescription = Encipher(MemoText(in.description));
    c.IncorporationCountry = Encipher(in.incorporationCountry);
    c.OperatingCountry = Encipher(in.operatingCountry);
    c.RegistrationNumber = Encipher(in.registrationNumber);
    c.DateOfRegistration = Encipher(in.dateOfRegistration);
    c.TaxID = Encipher(in.taxId);
    c.NUmOfEquityHolders = Encipher(QString::number(in.equityHolders));
    c.FirstHolder = Encipher(in.equityHolder);
    return c;
}

// ---------------------------------------------------------------- personal form

PersonalCheck CheckPersonal(const PersonalInput& in, const PersonalLookups& lookups) {
    // Collects messages from all checks in one pass. refused is set by refuse alone, so the caller
    // must decide by that flag and not by whether the message list is empty.
    PersonalCheck r;
    auto refuse = [&](const QString& text) {
        r.messages << Message{text};
        r.refused = true;
    };
    if (lookups.isBanned && lookups.isBanned(in.country)) refuse(in.country + QStringLiteral(" is banned country. Can not continue"));
    // An empty code is no error. A code that is not confirmed, also because no referralValid
    // lookup was supplied, is reported without refusing; FillPersonal copies in.referral as it
    // finds it, so the caller has to act on referralDropped before that.
    if (!in.referral.isEmpty() && !(lookups.referralValid && lookups.referralValid(in.referral))) {
        r.messages << Message{QStringLiteral("Referal code is not correct. Registration will continue without it"), true};
        r.referralDropped = true;
    }
    if (in.login.isEmpty()) refuse(QStringLiteral("Login can not be empty"));
    if (in.password.isEmpty()) refuse(QStringLiteral("Password can not be empty"));
    if (in.password != in.retype) refuse(QStringLiteral("Password and Retype do not match"));
    // The extension is optional: two empty fields match and pass.
    if (in.extension != in.extensionRetype) refuse(QStringLiteral("Safe box password extension and Retype do not match"));
    if (in.name.isEmpty()) refuse(QStringLiteral("Name can not be empty"));
    if (in.surname.isEmpty()) refuse(QStringLiteral("Surname can not be empty"));
    if (in.mail.isEmpty()) refuse(QStringLiteral("E-mail can not be empty"));
    if (in.address.isEmpty()) refuse(QStringLiteral("Address can not be empty"));
    // One text covers both cases, so the message does not tell whether the login or the e-mail is
    // the one in use. Without the lookup the check is skipped.
    if (lookups.loginMailExists && lookups.loginMailExists(in.login, in.mail)) refuse(QStringLiteral("Type another login and e-mail"));
    // The limit itself already blocks, in agreement with CountMailRequest, which stops counting at
    // the same value.
    if (lookups.mailRequests && lookups.mailRequests(in.mail) >= kMailRequestLimit)
        refuse(QStringLiteral("E-mail was blocked by Quillmont"));
    return r;
}

// Either match is enough, and the e-mail is looked up only if the login is free. Both are
// lower-cased before enciphering, as in FillPersonal, so "ABC" finds a row stored for "abc". The
// comparison relies on Encipher giving the same result for the same text; a cipher with a random
// part would make both queries miss.
bool LoginMailExists(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& login,
                     const QString& mail) {
    db::Query byLogin(connection, QStringLiteral("select c1,c5 from %1 where c1=?").arg(investorsTable));
    byLogin.bind(Encipher(login.toLower()));
    byLogin.exec();
    if (byLogin.next()) return true;
    db::Query byMail(connection, QStringLiteral("select c1,c5 from %1 where c5=?").arg(investorsTable));
    byMail.bind(Encipher(mail.toLower()));
    byMail.exec();
    return byMail.next();
}

// Code and marker must match in the same row: a known code whose c62 differs from trueCipher is
// not valid. The code is bound as entered, and FillPersonal also keeps it without enciphering.
bool ReferralValid(const db::ConnectionPtr& connection, const QString& investorsTable, const QString& code,
                   const QString& trueCipher) {
    db::Query q(connection, QStringLiteral("select c89,c62 from %1 where c89=? and c62=?").arg(investorsTable));
    q.bind(code).bind(trueCipher);
    q.exec();
    return q.next();
}

// Returns 0 both for an address without a row and for a count that cannot be read as a number. The
// table argument may be a plain name or the form GuardedTable returns, since it is inserted into
// the statement as it is.
int MailRequest(const db::ConnectionPtr& connection, const QString& table, const QString& mail) {
    db::Query q(connection, QStringLiteral("select mail,requestcount from %1 where mail=?").arg(table));
    q.bind(Encipher(mail.toLower()));
    q.exec();
    if (!q.next()) return 0;
    bool ok = false;
    const int n = Decipher(q.text(1)).trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Counts one more request for an address unless the limit is reached. The first call stores 1, the
// next reads 1 and stores 2; once the stored count equals kMailRequestLimit, calls return Blocked
// and leave the row unchanged.
CountStatus CountMailRequest(const db::ConnectionPtr& connection, const QString& table, const QString& mail,
                             QString* error) {
    const QString key = Encipher(mail.toLower());
    bool blocked = false;
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(connection, [&] {
        // Read inside the transaction, so that the count and the write based on it belong
        // together, also when the body is run again.
        const int n = MailRequest(connection, db::dialect::GuardedTable(connection->driver(), table), mail);
        // Assigned on each run, so a rerun does not inherit the answer of the run before.
        blocked = n >= kMailRequestLimit;
        if (blocked) return false;
        if (n >= 1) {
            db::Query q(connection, QStringLiteral("update %1 set requestcount=? where mail=?").arg(table));
            q.bind(Encipher(QString::number(n + 1))).bind(key);
            q.exec();
        } else {
            db::Query q(connection, QStringLiteral("insert into %1 (mail, requestcount) values(?,?)").arg(table));
            q.bind(key).bind(Encipher(QStringLiteral("1")));
            q.exec();
        }
        return true;
    }, error);
    return db::StatusOf(outcome, blocked,
                        CountStatus::Counted, CountStatus::Blocked, CountStatus::Busy, CountStatus::Failed);
}

// Expects input that passed CheckPersonal. It sets the personal fields only; location, question,
// further passwords and company data are added by other steps. Most values are enciphered, the
// passwords are kept as digests, and the referral code goes in as entered.
void FillPersonal(RInvestor& r, const PersonalInput& in) {
    // Lower-cased to agree with LoginMailExists and with the check in InsertNewUser; without it
    // the same login in other letter case would pass as free.
    r.login = Encipher(in.login.toLower());
    r.password = PasswordDigest(in.login, in.password);
    // The digest of password and extension joined: "abc" with extension "12" gives the digest of
    // "abc12". With an empty extension it is the same as the digest of the password alone.
    r.password_EXT = PasswordDigest(in.login, in.password + in.extension);
    r.SF_EXT = Encipher(in.extension);
    r.name = Encipher(in.name);
    r.Surname = Encipher(in.surname);
    r.Mail = Encipher(in.mail.toLower());
    r.Address = Encipher(in.address);
    r.Mobile = Encipher(in.mobile);
    r.Country = Encipher(in.country);
    r.Stav = Encipher(QStringLiteral("new"));
    r.IsVerified = Encipher(QStringLiteral("false"));
    r.Gender = Encipher(in.gender);
    r.WhoIsReferal = in.referral;
    // Cleared so that a record filled before does not carry an old code of its own into the new
    // registration.
    r.MyReferalCode.clear();
}

// Takes plain text, not the enciphered fields of the record, because name, surname and code go
// straight into the letter. The empty strings in the list are the blank lines between paragraphs.
ComposedMail ComposeRegistrationMail(const QString& name, const QString& surname, const QString& code) {
    const QStringList lines{
        QStringLiteral("Dear ") + name + QLatin1Char(' ') + surname,
        QString(),
        QStringLiteral("This is confirmation mail of Your registration on Quillmont platform. Please, do not replay. "
                       "We are sending the code that you enter in the application during New Investor Registration"),
        QString(),
        QStringLiteral("          Code : ") + code,
        QString(),
        QStringLiteral("Code is not transferable to another installation"),
        QString(),
        QStringLiteral("If you do not recognize this e-mail, it means that someone is trying register New Account on "
                       "the Quillmont platform with Your data."),
        QString(),
        QStringLiteral("Best regards"),
        QStringLiteral("Quillmont team")};
    return {QStringLiteral("Quillmont new account registration"), JoinMailLines(lines)};
}

// Fills ten fields from a JSON answer. Each is assigned on every call, so nothing from an earlier
// lookup remains, and the result is enciphered like the rest of the record.
void ApplyRegistrationLocation(RInvestor& r, const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is empty, malformed or no JSON object becomes an empty object, and all ten
    // fields are then set to "N/A"; a failed lookup does not stop the registration.
    const QJsonObject o = doc.isObject() ? doc.object() : QJsonObject();
    // Pairs each JSON key with a pointer to the member it fills. "country" goes to IP_Country, not
    // to Country, which holds the country entered in the form.
    const QPair<const char*, QString RInvestor::*> keys[] = {
        {"ip", &RInvestor::ip},         {"hostname", &RInvestor::hostname}, {"city", &RInvestor::city},
        {"region", &RInvestor::region}, {"country", &RInvestor::IP_Country}, {"loc", &RInvestor::loc},
        {"org", &RInvestor::org},       {"postal", &RInvestor::postal},     {"timezone", &RInvestor::timezone},
        {"readme", &RInvestor::readme}};
    for (const auto& [key, field] : keys) {
        const QString k = QLatin1String(key);
        QString value = QStringLiteral("N/A");
        if (o.contains(k)) {
            const QJsonValue v = o.value(k);
            // A text is taken as it is and a number is written out, so a postal code sent as 94043
            // gives "94043". A key that is present with null gives an empty text, not "N/A".
            value = v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : v.toVariant().toString();
        }
        r.*field = Encipher(value);
    }
}

// ---------------------------------------------------------------- password steps

QList<Message> QuestionRefusals(const QString& question, const QString& answer, const QString& retype) {
    // Two empty answer fields match each other, so they bring the message about the empty answer
    // but not the one about the retype.
    QList<Message> out;
    if (question.isEmpty()) out << Message{QStringLiteral("Security question can not be empty")};
    if (answer.isEmpty()) out << Message{QStringLiteral("Security answer can not be empty")};
    if (answer != retype) out << Message{QStringLiteral("Retype field is not the same as answer field")};
    return out;
}

namespace {
// PasswordDigest takes the login along with the password, and the record keeps the login
// enciphered. FillPersonal must therefore have run before any of the password checks below.
QString plainLogin(const RInvestor& r) { return Decipher(r.login); }

// The inheritance password logs in neither alone nor as the primary
// password followed by the safe-box extension (c162): the log-in takes a
// digest equal to either.
bool logsIn(const RInvestor& r, const QString& password) {
    // An empty entry is not treated as a clash; InheritanceRefusals has a message of its own for
    // it.
    if (password.isEmpty()) return false;
    const QString digest = PasswordDigest(plainLogin(r), password);
    // With primary password "abc" and extension "12", both "abc" and "abc12" give true. The test
    // for an empty c162 value leaves out a record in which that digest was not set.
    return digest == r.password || (!r.password_EXT.isEmpty() && digest == r.password_EXT);
}
} // namespace

// The check for a single entry: it returns the first problem or an empty text. An empty password
// passes here and is refused later by InheritanceRefusals. The length is tested first, so no
// digest is made of an overlong entry.
QString InheritanceEntryRefusal(const RInvestor& r, const QString& password) {
    if (TooLong(password)) return MaxLengthMessage();
    if (logsIn(r, password)) return QStringLiteral("Inheritance and primary password can not be the same");
    return {};
}

// The check for the whole step: unlike the entry check it also looks at the empty field and the
// retype, and reports each problem found. It does not repeat the length test.
QList<Message> InheritanceRefusals(const RInvestor& r, const QString& password, const QString& retype) {
    QList<Message> out;
    if (password.isEmpty()) out << Message{QStringLiteral("Password can not be empty")};
    if (logsIn(r, password))
        out << Message{QStringLiteral("Inheritance password can not be the same as primary password")};
    if (password != retype) out << Message{QStringLiteral("Password and Retype do not match")};
    return out;
}

// Compares with the two digests already in the record, so the inheritance password has to be
// stored there, as a digest, before this step. The empty entry returns early and is left to
// SecondaryRefusals.
QString SecondaryEntryRefusal(const RInvestor& r, const QString& password) {
    if (TooLong(password)) return MaxLengthMessage();
    if (password.isEmpty()) return {};
    const QString digest = PasswordDigest(plainLogin(r), password);
    if (digest == r.password) return QStringLiteral("Secondary and primary password can not be the same");
    if (digest == r.inheritance_password) return QStringLiteral("Secondary and inheritance password can not be the same");
    return {};
}

// Compares digests, as the record holds no plain passwords. The two comparisons are skipped for an
// empty password, so it is reported as empty and not as a repeat of another one.
QList<Message> SecondaryRefusals(const RInvestor& r, const QString& password, const QString& retype) {
    QList<Message> out;
    const QString digest = PasswordDigest(plainLogin(r), password);
    if (password.isEmpty()) out << Message{QStringLiteral("Password can not be empty")};
    if (!password.isEmpty() && digest == r.password)
        out << Message{QStringLiteral("Secondary password can not be the same as primary passsword")};
    if (!password.isEmpty() && digest == r.inheritance_password)
        out << Message{QStringLiteral("Secondary password can not be the same as inheritance passsword")};
    if (password != retype) out << Message{QStringLiteral("Password and Retype do not match")};
    return out;
}

// ---------------------------------------------------------------- the new row

QString NewPrefix() {
    // Built as text, so leading zeros stay: the digits 0, 4, 7, 1 give "0471". There are 10,000
    // possible values and no check against existing rows, so a prefix cannot serve as a unique
    // key.
    QString p;
    for (int i = 0; i < 4; ++i) p += QChar(QLatin1Char('0').unicode() + int(platform::RandomBelow(10)));
    return p;
}

// Maps the record to the numbered columns of the investor's row. Values are taken as they stand,
// so whatever must be enciphered has to be so already. The name travels with each value, so the
// order of the add calls is free, but the order inside the three arrays is not: there the position
// gives the column.
QList<QPair<QString, QVariant>> NewInvestorColumns(const RInvestor& r) {
    const RCompany& c = r.Company;
    QList<QPair<QString, QVariant>> v;
    auto add = [&](int n, const QString& value) { v.append({QStringLiteral("c%1").arg(n), value}); };
    add(1, r.login);
    add(2, r.password);
    add(162, r.password_EXT);
    // The extension itself: the login opens the safe box only for a row that
    // holds one, and a password change rebuilds c162 from it.
    add(163, r.SF_EXT);
    add(3, r.name);
    add(4, r.Surname);
    add(5, r.Mail);
    add(6, r.Address);
    add(7, r.Country);
    add(8, r.Mobile);
    add(9, r.Stav);
    const QString* location[] = {&r.ip, &r.hostname, &r.city, &r.region, &r.IP_Country,
                                 &r.loc, &r.org, &r.postal, &r.timezone, &r.readme};
    // The ten location fields take c10 to c19; IP_Country at index 4 lands in c14, apart from the
    // entered country in c7.
    for (int i = 0; i < 10; ++i) add(10 + i, *location[i]);
    add(30, r.question);
    add(31, r.Answer);
    add(32, r.secondary_password);
    add(33, r.IsVerified);
    add(47, r.Gender);
    add(68, r.inheritance_password);
    add(69, r.prefix);
    add(70, r.lite);
    add(71, r.medium);
    add(72, r.profi);
    add(48, r.Date_of_Registration);
    add(90, r.WhoIsReferal);
    const QString* saving[] = {&r.RegSave1, &r.RegSave2, &r.RegSave3, &r.RegSave4, &r.RegSave5,
                               &r.RS_Default_Deposit_Currency, &r.RS_Amount};
    // Seven fields from c105 to c111; an entry put in the middle would shift those behind it into
    // the wrong columns.
    for (int i = 0; i < 7; ++i) add(105 + i, *saving[i]);
    add(117, r.AccountType);
    const QString* company[] = {&c.name, &c.Form, &c.Website, &c.BusinessType, &c.BusinessDescription,
                                &c.IncorporationCountry, &c.OperatingCountry, &c.RegistrationNumber,
                                &c.DateOfRegistration, &c.TaxID, &c.NUmOfEquityHolders, &c.FirstHolder};
    // Twelve fields from c118 to c129. They are written whatever the account type is, with the
    // texts the record holds at that time.
    for (int i = 0; i < 12; ++i) add(118 + i, *company[i]);
    return v;
}

// Builds the row for the activity table, whose c1 to c6 are unrelated to the investor's columns of
// the same names. Login, country and address come enciphered from the record; timestamp and
// installCode are stored as passed, so the caller has to supply them in their stored form.
QList<QPair<QString, QVariant>> RegistrationActivity(const RInvestor& r, const QString& timestamp,
                                                     const QString& installCode) {
    return {{QStringLiteral("c1"), r.login},
            {QStringLiteral("c2"), timestamp},
            {QStringLiteral("c3"), r.IP_Country},
            {QStringLiteral("c4"), Encipher(QStringLiteral("registration"))},
            {QStringLiteral("c5"), r.ip},
            {QStringLiteral("c6"), installCode}};
}

// Adds the connection check and passes CON_4 to the overload below, which does the work. With
// NoConnection the record is left unchanged, since prefix and date are set only there.
StoreStatus InsertNewUser(db::Database& database, RInvestor& record, const QString& investorsTable,
                          const QString& activityTable, const QString& timestamp, const QString& installCode,
                          QString* error, qint64* newId) {
    if (database.CheckConnection() != 1) return StoreStatus::NoConnection;
    return InsertNewUser(database.CON_4, record, investorsTable, activityTable, timestamp, installCode, error, newId);
}

// Stores a finished record. Prefix and registration date are written into the caller's record
// before the transaction and stay there even if storing fails; a second call draws a new prefix.
// The new id is returned through newId, which may be null.
StoreStatus InsertNewUser(const db::ConnectionPtr& c, RInvestor& record, const QString& investorsTable,
                          const QString& activityTable, const QString& timestamp, const QString& installCode,
                          QString* error, qint64* newId) {
    if (!c) return StoreStatus::NoConnection;
    record.prefix = Encipher(NewPrefix());
    // Written in the short date format of the system's locale, so the same day can be stored as
    // different text on different computers. Code that reads c48 cannot assume one fixed format.
    record.Date_of_Registration = Encipher(QLocale::system().toString(platform::Now().date(), QLocale::ShortFormat));
    // Built once outside the transaction, so a rerun writes the same activity row.
    const auto activity = RegistrationActivity(record, timestamp, installCode);
    bool taken = false;
    qint64 id = 0;
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(c, [&] {
        // Checked again inside the transaction: the form's check ran earlier.
        db::Query q(c, QStringLiteral("select id from %1 where c1=? or c5=?")
                           .arg(db::dialect::GuardedTable(c->driver(), investorsTable)));
        // login and Mail are already lower-cased and enciphered by FillPersonal, the form in which
        // c1 and c5 are stored, so they are bound directly. One matching row for either is enough.
        q.bind(record.login).bind(record.Mail);
        q.exec();
        taken = q.next();
        // Returning false ends the body before the first insert; taken then lets StatusOf report
        // Taken.
        if (taken) return false;
        // Ends the open result before the inserts run on the same connection, because some
        // database drivers refuse a new statement while one is still being read.
        q.close();
        id = db::InsertRow(c, investorsTable, NewInvestorColumns(record));
        // In the same transaction as the investor's row, so a failure here also takes back the row
        // inserted just before.
        db::InsertRow(c, activityTable, activity);
        return true;
    }, error);
    // Set after a commit only. In other cases id may be 0 or belong to a row that was rolled back,
    // so the caller's variable keeps its old value.
    if (outcome == db::RerunOutcome::Committed && newId) *newId = id;
    return db::StatusOf(outcome, taken,
                        StoreStatus::Stored, StoreStatus::Taken, StoreStatus::Busy, StoreStatus::Failed);
}

} // namespace registration
