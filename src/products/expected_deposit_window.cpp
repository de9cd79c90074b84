/*
 * Asks for the amount and coin of an expected deposit and leaves the answer in the owner's fields.
 * Each showing resets the flags and then reads the exchange account to fill the coin list, which
 * may end the dialog at once. Continue stores coin and amount enciphered in depcurrency and
 * depamount. AddPriznak tells the owner whether they count: Fill_Currencies raises it when coins
 * are offered, Cancel lowers it again.
 */
#include "products/expected_deposit_window.h"

#include "platform/seams.h"

#include "core/cipher.h"
#include "core/keys.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_notice_window.h"
#include "products/dialog_parts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QShowEvent>
#include <QTimer>

TForm129::TForm129(TForm121& owner) : platform::WindowBase(QStringLiteral("Form129"), &owner), owner_(owner) {
    setWindowTitle(QStringLiteral("Deposit specification"));
    setClientSize(460, 260);
    // A close is let through only while ClosePriznak is 1, so a path that ends the dialog has to
    // set it before calling close().
    setClosePredicate([this] { return ClosePriznak == 1; });
    auto* column = new QVBoxLayout(body());
    auto caption = [&](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), body());
        l->setObjectName(QString::fromLatin1(name));
        column->addWidget(l);
    };
    caption("Label1", "Expected deposit amount");
    auto* amountRow = new QHBoxLayout;
    NumberBox1 = new QDoubleSpinBox(body());
    NumberBox1->setObjectName(QStringLiteral("NumberBox1"));
    // The box rounds to its decimals: with Qt's default of two, the 0.00000001 set in showEvent
    // would become 0.
    NumberBox1->setDecimals(8);
    NumberBox1->setRange(0, 1e12);
    amountRow->addWidget(NumberBox1, 1);
    Image3 = new platform::ClickLabel(QStringLiteral("Image3"), QStringLiteral("Notice"), body());
    Image3->setToolTip(QStringLiteral("Notice"));
    amountRow->addWidget(Image3);
    column->addLayout(amountRow);
    caption("Label2", "Deposit currency");
    ComboBox1 = new QComboBox(body());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    column->addWidget(ComboBox1);
    caption("Label3", "Only withdrawable cryptocurrencies with generated deposit address");
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    ContinueEntry = platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label28"), QStringLiteral("Continue"), commands);
    CancelEntry = platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label29"), QStringLiteral("Cancel"), commands);
    column->addLayout(commands);
    connect(Image3, &platform::ClickLabel::clicked, this, [this] { platform::ExecModal(owner_.Form131); });
    connect(ContinueEntry.caption, &platform::ClickLabel::clicked, this, [this] { Continue(); });
    connect(CancelEntry.caption, &platform::ClickLabel::clicked, this, [this] { Cancel(); });
}

void TForm129::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show comes from the window system, such as a restore after minimizing. It must
    // not read the exchange again or overwrite the typed amount.
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Deposit specification window opened"));
    centreOnScreen();
    // Both flags may still be 1 from an earlier showing. They are reset before Fill_Currencies,
    // which sets AddPriznak itself; a later reset would undo its offer.
    ClosePriznak = 0;
    owner_.AddPriznak = 0;
    const Fill f = Fill_Currencies();
    NumberBox1->setValue(0.00000001);
    if (f == Fill::OpenDeposits || f == Fill::NoAddress || f == Fill::ExchangeFailed) closeSoon();
}

// The zero timer lets showEvent return before the window closes. Having this as its context, the
// call is dropped if the window is destroyed first.
void TForm129::closeSoon() {
    ClosePriznak = 1;
    QTimer::singleShot(0, this, [this] { close(); });
}

// Runs the checks in order and stops at the first refusal: open deposits, open withdrawals,
// addresses, then the coins. Each refusal shows its own message and leaves AddPriznak as showEvent
// set it, at 0.
TForm129::Fill TForm129::Fill_Currencies() {
    ComboBox1->clear();
    ProgramState& state = owner_.programState();
    const auto investor = state.Investor.snapshot();
    const TimeZoneHours tz = state.Options.snapshot()->TimeZoneDiff;
    // The unwrapped keys are needed for three calls only. The pair is emptied after the last one,
    // or earlier on a refusal or failure.
    ApiKeyPair pair = UnwrapKeyPair(investor->prefix, investor->AK_DD_ReadTrade, investor->SC_DD_ReadTrade);
    TQuillmontApi api;
    auto failed = [&] {
        pair = {};
        platform::ShowError(QStringLiteral("Can not read Your deposit distribution account. Try again later"));
        return Fill::ExchangeFailed;
    };
    // A failed read is not an empty list: nothing is offered then.
    try {
        const TOpenDeposits deposits = api.GetOpenDeposits(pair.key, pair.secret, tz);
        if (api.lastStatus() != exchange::CallStatus::Ok) return failed();
        if (!deposits.isEmpty()) {
            pair = {};
            platform::ShowInfo(QStringLiteral("You have open deposits. Can not continue"));
            return Fill::OpenDeposits;
        }
        const TOpenWithdrawals withdrawals = api.GetOpenWithdrawals(pair.key, pair.secret, tz);
        if (api.lastStatus() != exchange::CallStatus::Ok) return failed();
        if (!withdrawals.isEmpty()) {
            pair = {};
            platform::ShowInfo(QStringLiteral("You have open withdrawals. Can not continue"));
            return Fill::OpenWithdrawals;
        }
        const TAddresses addresses = api.GetAddresses(pair.key, pair.secret);
        if (api.lastStatus() != exchange::CallStatus::Ok) return failed();
        pair = {};
        exchange::ExchangeCaches& caches = owner_.caches ? *owner_.caches : exchange::ExchangeCaches::current();
        const auto withdrawable = caches.CurrencyListWithdrawable.snapshot();
        // Withdrawable currencies whose read has failed since the start are
        // no account without addresses.
        if (const exchange::SharedReadState read = caches.WithdrawableState.get(); !read.everRead() && read.failingSince.isValid()) {
            // Reached only if no read has ever succeeded. After one success everRead() stays true,
            // and the list already held is used despite later failures.
            platform::ShowError(QStringLiteral("Can not read the withdrawable currencies. Try again later"));
            return Fill::ExchangeFailed;
        }
        for (const TCurrency& c : *withdrawable) {
            // The upper-case symbol serves both the address lookup and the list, so a cached "btc"
            // is looked up, shown and later stored as "BTC".
            const QString symbol = c.Symbol.toUpper();
            if (!addresses.GetAddress(symbol).cryptoAddress.isEmpty()) ComboBox1->addItem(symbol);
        }
    } catch (const std::exception&) {
        return failed();
    }
    if (ComboBox1->count() == 0) {
        platform::ShowInfo(QStringLiteral("Go to Your deposit distribution account and generate deposit addresses"));
        return Fill::NoAddress;
    }
    ComboBox1->setCurrentIndex(0);
    owner_.AddPriznak = 1;
    return Fill::Offered;
}

void TForm129::Continue() {
    platform::logActivity(QStringLiteral("Deposit specification - Continue command"));
    owner_.depcurrency = Encipher(ComboBox1->currentText());
    NumberBox1->interpretText();  // the amount as typed, Enter pressed or not
    // Fixed notation with eight decimals keeps small amounts out of exponent form: 0.00000001
    // would otherwise be written as "1e-08".
    owner_.depamount = Encipher(MyFloatToStr(MyStrToFloat(QString::number(NumberBox1->value(), 'f', 8))));
    // Without an offered coin there is nothing to create.
    if (ComboBox1->count() == 0) owner_.AddPriznak = 0;
    ClosePriznak = 1;
    close();
}

// depcurrency and depamount are left as they were, so the owner has to go by AddPriznak before
// using them.
void TForm129::Cancel() {
    platform::logActivity(QStringLiteral("Deposit specification - Cancel command"));
    owner_.AddPriznak = 0;
    ClosePriznak = 1;
    close();
}
