/*
 * Fills the monthly report from the investor's stored details, the options and the wallets, then
 * values those wallets at exchange prices. A showing runs straight through on the window thread:
 * showEvent empties the earlier figures, Investor_Details writes the text lines, and
 * PL_From_Sell_Trades reads the database and a first ticker list. Later prices come from a timer,
 * whose reads run off the window thread and end in the same showValue. The two paths meet in
 * wallets_: it is set once the wallets are read, and while it is empty the timer reads nothing.
 */
#include "analytics/monthly_report_window.h"

#include "exchange/exchange_caches.h"
#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "exchange/quillmont_api.h"
#include "platform/read_state.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QTimer>

TForm33::TForm33(QWidget* parent) : TForm33(ProgramState::current(), db::Database::instance(), parent) {}

TForm33::TForm33(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form33"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Monthly report"));
    setClientSize(800, 333);
    setOpeningLog(QStringLiteral("Automated trading - Monthly report window opened"));
    auto* columns = new QHBoxLayout(body());
    auto* left = new QVBoxLayout;
    // Ten labels match the ten lines Investor_Details builds for either account type: five shared
    // ones, then five for a person, or three for a company and two blanks.
    for (int i = 0; i < 10; ++i) {
        auto* l = new QLabel(body());
        l->setObjectName(QStringLiteral("Identity%1").arg(i + 1));
        identity << l;
        left->addWidget(l);
    }
    left->addStretch(1);
    columns->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Select date "), body()));
    right->addWidget(new QLabel(QStringLiteral("month only"), body()));
    right->addWidget(new QLabel(QStringLiteral("Quillmont fees"), body()));
    Share = new QLabel(body());
    MonthlyFee = new QLabel(body());
    NotLowerThan = new QLabel(body());
    FiatHeading = new QLabel(QStringLiteral("USD, EUR report"), body());
    Usd = new QLabel(body());
    Usd->setObjectName(QStringLiteral("Usd"));
    Eur = new QLabel(body());
    Eur->setObjectName(QStringLiteral("Eur"));
    UsdNow = new QLabel(body());
    UsdNow->setObjectName(QStringLiteral("UsdNow"));
    EurNow = new QLabel(body());
    EurNow->setObjectName(QStringLiteral("EurNow"));
    Wait = new QLabel(QStringLiteral("Please wait, downloading data"), body());
    for (QLabel* l : {Share, MonthlyFee, NotLowerThan, FiatHeading}) right->addWidget(l);
    // Each fiat line: the initial amount and the value now, a figure of its own.
    for (auto [line, now] : {std::pair{Usd, UsdNow}, std::pair{Eur, EurNow}}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(line);
        row->addWidget(now);
        row->addStretch(1);
        right->addLayout(row);
    }
    // Above the stretch: nothing moves when it shows.
    valueNote = new platform::ReadNote(QStringLiteral("ValueNote"), QStringLiteral("The account's value"), body());
    right->addWidget(valueNote);
    right->addWidget(Wait);
    right->addStretch(1);
    Label1 = new platform::ClickLabel(QStringLiteral("Label1"), QStringLiteral("Close"), body());
    right->addWidget(Label1, 0, Qt::AlignRight);
    columns->addLayout(right, 1);
    Wait->hide();
    connect(Label1, &platform::ClickLabel::clicked, this, &QWidget::close);
    // One reader serves the follow-up ticker reads, so showEvent can drop a pending one and IfIdle
    // can hold back a second while the first runs.
    tickerReads_ = new workers::WindowRead(this, {108, QStringLiteral("Form33.TTickersRead.Execute")}, &database_);
    tickerReads_->setState(&state_);
    followTimer = platform::followWhileShown(this, 5000, QStringLiteral("FollowTimer"), [this] { followReads(); });
}

void TForm33::followReads() {
    if (!isVisible() || !wallets_) return;
    const QString word =
        exchange::SharedReadWord(exchange::kMarketsWhat, exchange::ExchangeCaches::current().MarketsState.get());
    // A tick reads prices again in two cases: the last value was incomplete, or the markets' word
    // differs from the one stored with that value. The second covers a markets read that begins to
    // fail as well as one that recovers, since the listed markets take part in the valuation.
    if (!valueNote->failed() && word == valueWord_) return;
    // The reading function captures nothing of the window, as it runs on another thread. A status
    // other than Ok becomes nullopt, so the list of a failed call is not valued as if it held
    // prices.
    tickerReads_->start<std::optional<TTickers>>(
        [] {
            TQuillmontApi api;
            TTickers tickers = api.GetTickers();
            return api.lastStatus() == exchange::CallStatus::Ok ? std::optional<TTickers>(std::move(tickers)) : std::nullopt;
        },
        [this](std::optional<TTickers>& tickers) {
            // Tested again because showValue dereferences wallets_ whenever it is given tickers.
            if (wallets_) showValue(tickers);
        },
        workers::WindowRead::Start::IfIdle);
}

void TForm33::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A restore keeps what it shows (its follower reads again); each showing
    // of its own reads the value anew: nothing of an earlier one shows.
    if (e->spontaneous()) return;
    // The pending read is dropped together with the wallets it was meant for, so prices asked for
    // in an earlier showing do not fill this one.
    tickerReads_->drop();
    wallets_.reset();
    platform::clearFigure(UsdNow);
    platform::clearFigure(EurNow);
    valueNote->reset();
    Investor_Details();
    if (busy) busy->close();
}

void TForm33::Investor_Details() {
    Wait->show();
    // One snapshot of each serves all the lines written here, so they agree with each other even
    // if the settings change meanwhile. The fields are held enciphered and deciphered at the point
    // of display.
    const auto i = state_.Investor.snapshot();
    const auto o = state_.Options.snapshot();
    QStringList lines = {QStringLiteral("Name : ") + Decipher(i->name), QStringLiteral("Surname : ") + Decipher(i->Surname),
                         QStringLiteral("Address : ") + Decipher(i->Address), QStringLiteral("Mobile : ") + Decipher(i->Mobile),
                         QStringLiteral("Mail : ") + Decipher(i->Mail)};
    if (Decipher(i->AccountType) == QLatin1String("company")) {
        lines << QStringLiteral("Company : ") + Decipher(i->Company.name) + QStringLiteral(", ") + Decipher(i->Company.Form)
              << QStringLiteral("Registration number : ") + Decipher(i->Company.RegistrationNumber)
              << QStringLiteral("Tax ID : ") + Decipher(i->Company.TaxID) << QString() << QString();
    } else {
        lines << QStringLiteral("Date of Birth : ") + Decipher(i->DateOfBirth)
              << QStringLiteral("Place of Birth : ") + Decipher(i->PlaceOfBirth) << QStringLiteral("ID type : ") + Decipher(i->ID_Type)
              << QStringLiteral("ID number : ") + Decipher(i->ID_Number) << QStringLiteral("ID issued : ") + Decipher(i->ID_Issued);
    }
    // value(k) gives an empty text past the end of the list, so a label without a line is blanked
    // rather than read out of range.
    for (int k = 0; k < identity.size(); ++k) identity[k]->setText(lines.value(k));
    Share->setText(QStringLiteral("Share from profit : ") + Decipher(o->Share) + QStringLiteral(" %"));
    MonthlyFee->setText(QStringLiteral("Monthly fee : ") + Decipher(o->Fees) + QStringLiteral(" % from BTC account equivalent"));
    // The stored number has a decimal point: "0.005" shows as "0,005" where the system separator
    // is a comma.
    NotLowerThan->setText(QStringLiteral("Not lower than : ") + QString(Decipher(o->NotLowerThan)).replace(QLatin1Char('.'), DecimalSeparator()) +
                          QStringLiteral(" BTC"));
    PL_From_Sell_Trades();
    Wait->hide();
}

void TForm33::PL_From_Sell_Trades() {
    // If this check or a database read below fails, or fiat is hidden, wallets_ stays empty as
    // showEvent left it, and followReads does nothing for the rest of the showing.
    if (database_.CheckConnection() != 1) return;
    const auto i = state_.Investor.snapshot();
    const QString key = investor::investorKey(*i);
    try {
        // Read ahead of the fiat setting, so the totals are filled even when the currency lines
        // are hidden.
        totals = at::ReadSellTotals(database_.CON_4, state_.DB.SELL_Profits, key, platform::Now().date());
    } catch (const db::DbError&) {
        return;
    }
    const bool hide = Decipher(state_.Options.snapshot()->HideFiatCurrencies) == QLatin1String("tssOn");
    // Set in both directions, so lines hidden in one showing come back once the option is off.
    for (QLabel* l : {FiatHeading, Usd, Eur, UsdNow, EurNow}) l->setVisible(!hide);
    if (hide) {
        valueNote->reset();
        return;
    }
    overview::WalletRead wallets;
    try {
        wallets = overview::ReadWallets(database_.CON_4, state_.DB.Wallets, key);
    } catch (const db::DbError&) {
        return;
    }
    Usd->setText(QStringLiteral("Initial USD : ") + QString(Decipher(i->Initial_USD_Balance)).replace(QLatin1Char('.'), DecimalSeparator()) +
                 QStringLiteral(", Currently : "));
    Eur->setText(QStringLiteral("Initial EUR : ") + QString(Decipher(i->Initial_EUR_Balance)).replace(QLatin1Char('.'), DecimalSeparator()) +
                 QStringLiteral(", Currently : "));
    // Must precede showValue, which works from wallets_. From here on the timer can value the same
    // rows at newer prices without another database read.
    wallets_ = wallets.rows;
    TQuillmontApi api;
    const TTickers tickers = api.GetTickers();
    showValue(api.lastStatus() == exchange::CallStatus::Ok ? std::optional<TTickers>(tickers) : std::nullopt);
}

void TForm33::showValue(const std::optional<TTickers>& tickers) {
    // Prices the exchange did not give are no value of 0: the value read
    // before in this showing stays, marked as not current, or none shows.
    // An answer that lacked a price the value needs gives no value either.
    overview::RAccountBalance b;
    if (tickers) b = overview::Calculate_AccountBalance(*wallets_, *tickers, exchange::ListedMarkets());
    // Both amounts must be present. If USD came out and EUR did not, the note marks a failure and
    // the next tick asks for prices again. An amount of 0 is present and counts as read.
    valueNote->readEnded(b.inUSD && b.inEUR);
    // The value is judged by the markets as last read: the note says while that read fails.
    valueWord_ = exchange::SharedReadWord(exchange::kMarketsWhat, exchange::ExchangeCaches::current().MarketsState.get());
    valueNote->setAside(valueWord_);
    const auto text = [](const std::optional<Decimal>& v) {
        return v ? std::optional<QString>(FloatToStr(*v)) : std::nullopt;
    };
    platform::showFigure(UsdNow, QStringLiteral("USD"), text(b.inUSD));
    platform::showFigure(EurNow, QStringLiteral("EUR"), text(b.inEUR));
}
