/*
 * Builds and drives the card on which an investor orders an encashment: a partner, one of his own
 * deposit addresses, an amount, texts and a schedule. Partners, addresses and templates are read
 * off the window thread; the answers fill the boxes and the tables kept on the window, and a box
 * index picks the table row. Most handlers end in Control_1_Encash, which brings the fee figures
 * up to date, runs the checks and enables or disables the two commands. Storing an order is left
 * to a worker, which gets hooks back into the card: one to refuse, one to take the values, one to
 * reset.
 */
#include "consumer_account/encashment_card.h"

#include "consumer_account/consumer_account_window.h"
#include "consumer_account/deposit_rules.h"
#include "consumer_account/payment_notice_windows.h"
#include "consumer_account/schedule.h"
#include "consumer_account/schedule_dialog.h"
#include "consumer_account/service_fee.h"
#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/window_read.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/named_waits.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "shell/product_hub_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace consumer_account {

namespace {

QString ecText(const char* s) { return QString::fromLatin1(s); }

// The value goes through a double, so it is rounded to the decimals the box shows; with 8 decimals
// a typed 0.1 comes out as 0.1 without binary remainders. A value that cannot be converted counts
// as a default Decimal.
Decimal ecValue(const QDoubleSpinBox* box) {
    return Decimal::fromDouble(box->value(), 15).value_or(Decimal()).roundTo(box->decimals());
}

// Zero gets the same fixed text the labels start with, so an empty card and a worked-out fee of
// zero look alike.
QString ecFigure(const Decimal& d) { return d.isZero() ? ecText("0.00000000") : MyFloatToStr(d); }

QString ecPartners() { return db::Schema::physicalName(ecText("Partners")); }
QString ecInvestors() { return db::Schema::physicalName(ecText("Investors")); }

// Options are stored enciphered. A setting that cannot be deciphered or is no number comes back as
// a default Decimal, so callers on the window thread need no handling of their own.
Decimal ecSetting(const QString& stored) {
    try {
        return MyStrToFloat(Decipher(stored));
    } catch (const std::exception&) {
        return {};
    }
}

// Copies the whole shared list, so call it once per calculation rather than once per coin.
TTickers ecTickers() {
    TTickers out;
    for (const TTicker& t : exchange::ExchangeCaches::current().TickerList.snapshot()->Items()) out.Add(t);
    return out;
}

} // namespace

// ---- Workers ------------------------------------------------------------------------------

workers::WorkerId TLoadEncashPartnersThread::Id() {
    return workers::WorkerId(47, ecText("Form94.TLoadEncashPartnersThread.Execute"));
}

// The callback may be empty; Execute tests it before calling.
TLoadEncashPartnersThread::TLoadEncashPartnersThread(std::function<void(const QList<RPartner94>&)> deliver,
                                                     workers::WorkerEnv env)
    : workers::Worker(Id(), env), deliver_(std::move(deliver)) {}

// Runs on the worker's thread: it takes snapshots of the shared state, opens a connection of its
// own and touches no widget. The list then goes to the callback on the window thread.
void TLoadEncashPartnersThread::Execute() {
    const auto investor = env_.S().Investor.snapshot();
    const QString tr = env_.S().sc.snapshot()->TR;
    const db::ConnectionPtr c = NewConnection();
    const QList<RPartner94> partners = EncashPartners(c, ecPartners(), ecInvestors(), investor->MyReferalCode, tr);
    // The lambda holds the partner list by reference, which is sound as long as RunOnWindowThread
    // returns after the lambda has run. If that call ever became a mere posting, the list would
    // have to be captured by value.
    workers::RunOnWindowThread([&] {
        if (deliver_) deliver_(partners);
    });
}

// ---- The card -------------------------------------------------------------------------------

EncashmentCard::EncashmentCard(TForm94* window, QWidget* cardWidget) : QObject(cardWidget), card(cardWidget), window_(window) {
    // Must come first: the event filter below is installed on LabelFee, which build creates.
    build();
    // The pop-ups the payment card shares: check messages, coin notice, fiat notice.
    showChecks = [this](const QStringList& lines) {
        if (auto* f = window_->formsInUse().get<TForm104>()) {
            // The form is shared and keeps its lines between showings, so the earlier reasons are
            // removed before the new ones are added.
            f->ClearReasons();
            for (const QString& m : lines) f->AddReason(m);
            platform::ExecModal(f);
        }
    };
    showNotice = [this](const QString& notice) {
        if (auto* f = window_->formsInUse().get<TForm106>()) {
            f->Label2->setText(notice);
            platform::ExecModal(f);
        }
    };
    showFiatNotice = [this] {
        if (auto* f = window_->formsInUse().get<TForm156>()) platform::ExecModal(f);
    };
    // The fee tip while the mouse rests on the "Fee >=" value.
    LabelFee->installEventFilter(this);
    // The investor's own deposit addresses (the coins) and the "Template"
    // box, read off the window thread when the card opens.
    addressesRead_ = new workers::WindowRead(card, {152, ecText("Form94.TLoadEncasherCurrenciesRead.Execute")});
    templatesRead_ = new workers::WindowRead(card, {153, ecText("Form94.TLoadEncashTemplatesRead.Execute")});
    // The figures follow the shared reads while the card shows.
    followTimer = platform::followWhileShown(card, kFiguresFollowMs, ecText("FollowTimer"), [this] { Control_1_Encash(); });
}

// Creates the widgets and then the connections, so that the ranges and start values set on the way
// trigger no handler. It adds a new content widget at each call and is therefore meant to run
// once, from the constructor.
void EncashmentCard::build() {
    auto* outer = qobject_cast<QVBoxLayout*>(card->layout());
    if (!outer) outer = new QVBoxLayout(card);
    auto* content = new QWidget(card);
    // controlsEnabled and setCardEnabled find this widget by its name. With another name here the
    // first would answer false and the second would do nothing, without any error.
    content->setObjectName(ecText("Card6Content"));
    outer->addWidget(content, 1);
    auto* l = new QVBoxLayout(content);
    l->setSpacing(6);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    l->addLayout(grid);
    // The last widget put in a grid row carries the row++, the ones before it use row as it is.
    // ComboBox7 and ImageNotice share a row this way, so a widget appended to a row has to take
    // over the increment.
    int row = 0;
    const auto caption = [content](const char* text) { return new QLabel(ecText(text), content); };

    grid->addWidget(caption("From Quillmont partner"), row, 0);
    ComboBox5 = new QComboBox(content);
    ComboBox5->setObjectName(ecText("ComboBox5"));
    ComboBox5->setMinimumWidth(320);
    grid->addWidget(ComboBox5, row++, 1, 1, 3);

    grid->addWidget(caption("Cryptocurrency"), row, 0);
    ComboBox7 = new QComboBox(content);
    ComboBox7->setObjectName(ecText("ComboBox7"));
    grid->addWidget(ComboBox7, row, 1);
    ImageNotice = platform::makePicture(ecText("ImageNotice"), QString::fromLatin1(platform::symbol::kInformation), content,
                                        ecText("Notice"));
    ImageNotice->hide();
    grid->addWidget(ImageNotice, row++, 2);
    addressesNote = new platform::ReadNote(ecText("AddressesNote"), QStringLiteral("The deposit addresses"), content);
    platform::keepPlaceWhenHidden(addressesNote);
    grid->addWidget(addressesNote, row++, 1, 1, 3);

    Panel19 = new QWidget(content);
    Panel19->setObjectName(ecText("Panel19"));
    auto* amountRow = new QHBoxLayout(Panel19);
    amountRow->setContentsMargins(0, 0, 0, 0);
    NumberBox2 = new QDoubleSpinBox(Panel19);
    NumberBox2->setObjectName(ecText("NumberBox2"));
    NumberBox2->setRange(0, 1e12);
    // A starting value; ComboBox7Change replaces it with the decimals of the coin chosen. The box
    // rounds whatever it is given to this number of places.
    NumberBox2->setDecimals(8);
    NumberBox2->setButtonSymbols(QAbstractSpinBox::NoButtons);
    amountRow->addWidget(NumberBox2, 1);
    grid->addWidget(caption("Amount"), row, 0);
    grid->addWidget(Panel19, row++, 1);

    LabelAddressCaption = caption("To address : ");
    Label101 = new platform::ClickLabel(ecText("Label101"), QString(), content);
    // Shown only with an address to copy; its row keeps its place meanwhile.
    Label101->hide();
    platform::keepPlaceWhenHidden(Label101);
    TickAddress = new QLabel(content);
    TickAddress->setObjectName(ecText("TickAddress"));
    TickAddress->setPixmap({});
    TickAddress->setText(ecText("copied"));
    TickAddress->hide();
    grid->addWidget(LabelAddressCaption, row, 0);
    grid->addWidget(Label101, row, 1, 1, 2);
    grid->addWidget(TickAddress, row++, 3);
    LabelTagCaption = caption("Tag : ");
    Label102 = new platform::ClickLabel(ecText("Label102"), QString(), content);
    TickTag = new QLabel(ecText("copied"), content);
    TickTag->setObjectName(ecText("TickTag"));
    TickTag->hide();
    grid->addWidget(LabelTagCaption, row, 0);
    grid->addWidget(Label102, row, 1, 1, 2);
    grid->addWidget(TickTag, row++, 3);
    // The tag row appears when LoadEncasherAddress meets an address that has a tag.
    LabelTagCaption->hide();
    Label102->hide();

    // Figures.
    auto* figures = new QHBoxLayout;
    // Takes the two member pointers by reference, so one call creates the caption and its value
    // label and stores both in the card.
    const auto figure = [&](platform::ClickLabel*& cap, QLabel*& value, const char* capName, const char* text,
                            const char* valueName) {
        cap = new platform::ClickLabel(ecText(capName), ecText(text), content);
        value = new QLabel(ecText("0.00000000"), content);
        value->setObjectName(ecText(valueName));
        figures->addWidget(cap);
        figures->addWidget(value);
        figures->addSpacing(16);
    };
    figure(LabelFeeCaption, LabelFee, "LabelFeeCaption", "Fee >=", "LabelFee");
    figure(LabelMinAmountCaption, LabelMinAmount, "LabelMinAmountCaption", "Min amount : ", "LabelMinAmount");
    figure(LabelMinCaption, LabelMin, "LabelMinCaption", "Min : ", "LabelMin");
    figures->addStretch(1);
    l->addLayout(figures);
    feeNote = new QLabel(content);
    feeNote->setObjectName(ecText("FeeNote"));
    feeNote->setWordWrap(true);
    feeNote->setStyleSheet(ecText("color: #ffd500;"));
    platform::keepPlaceWhenHidden(feeNote);
    feeNote->hide();
    l->addWidget(feeNote);

    // The five texts.
    auto* texts = new QGridLayout;
    const char* names[5] = {"Edit8", "Edit9", "Edit10", "Edit11", "Edit12"};
    const char* captions[5] = {"Variable symbol", "Constant symbol", "Specific symbol", "Message to recipient",
                               "Payer's reference"};
    // Pointers to the members, so that the loop can create and store the five edits. The same
    // order is used by takeShared when it collects the texts and by applyFill when it puts them
    // back; changing it in one place would move texts to other fields in orders and templates.
    QLineEdit** edits[5] = {&Edit8, &Edit9, &Edit10, &Edit11, &Edit12};
    for (int i = 0; i < 5; ++i) {
        *edits[i] = new QLineEdit(content);
        (*edits[i])->setObjectName(ecText(names[i]));
        texts->addWidget(caption(captions[i]), i, 0);
        texts->addWidget(*edits[i], i, 1);
    }
    l->addLayout(texts);

    // Templates.
    auto* templates = new QHBoxLayout;
    templates->addWidget(caption("Template"));
    ComboBox8 = new QComboBox(content);
    ComboBox8->setObjectName(ecText("ComboBox8"));
    ComboBox8->setMinimumWidth(180);
    templates->addWidget(ComboBox8);
    templates->addWidget(caption("Template name"));
    Edit13 = new QLineEdit(content);
    Edit13->setObjectName(ecText("Edit13"));
    templates->addWidget(Edit13, 1);
    saveTemplate = platform::makeMenuEntry(content, ecText("ImageSaveEncashTemplate"), ecText("LabelSaveEncashTemplate"),
                                           ecText("Save as template"), templates);
    // Stays off until limitText sees a template name in Edit13.
    saveTemplate.setEnabled(false);
    l->addLayout(templates);

    // Once or scheduled.
    auto* once = new QHBoxLayout;
    RadioButton3 = new QRadioButton(content);
    RadioButton3->setObjectName(ecText("RadioButton3"));
    LabelOnlyOnce = new platform::ClickLabel(ecText("LabelOnlyOnce"), ecText("Only once"), content);
    RadioButton4 = new QRadioButton(content);
    RadioButton4->setObjectName(ecText("RadioButton4"));
    once->addWidget(RadioButton3);
    once->addWidget(LabelOnlyOnce);
    once->addSpacing(20);
    once->addWidget(RadioButton4);
    scheduleEntry = platform::makeMenuEntry(content, ecText("ImageScheduleEncash"), ecText("LabelScheduleEncash"), ecText("Schedule"),
                                            once);
    once->addStretch(1);
    l->addLayout(once);

    // Fiat format.
    auto* fiat = new QHBoxLayout;
    CheckBox5 = new QCheckBox(ecText("Activate fiat format"), content);
    CheckBox5->setObjectName(ecText("CheckBox5"));
    fiat->addWidget(CheckBox5);
    NumberBox4 = new QDoubleSpinBox(content);
    NumberBox4->setObjectName(ecText("NumberBox4"));
    NumberBox4->setRange(0, 1e12);
    NumberBox4->setDecimals(2);
    NumberBox4->setButtonSymbols(QAbstractSpinBox::NoButtons);
    fiat->addWidget(NumberBox4);
    Label169 = new QLabel(ecText("EUR"), content);
    Label169->setObjectName(ecText("Label169"));
    fiat->addWidget(Label169);
    UpDown1Up = platform::makePicture(ecText("UpDown1Up"), QString::fromLatin1(platform::symbol::kPrevious), content,
                                      ecText("Switch fiat currency"), 18);
    UpDown1Down = platform::makePicture(ecText("UpDown1Down"), QString::fromLatin1(platform::symbol::kNext), content,
                                        ecText("Switch fiat currency"), 18);
    fiat->addWidget(UpDown1Up);
    fiat->addWidget(UpDown1Down);
    RadioButton10 = new QRadioButton(content);
    RadioButton10->setObjectName(ecText("RadioButton10"));
    LabelCalc = new platform::ClickLabel(ecText("LabelCalc"), ecText("Calc"), content);
    RadioButton11 = new QRadioButton(content);
    RadioButton11->setObjectName(ecText("RadioButton11"));
    LabelChange = new platform::ClickLabel(ecText("LabelChange"), ecText("Change"), content);
    for (QWidget* w : {static_cast<QWidget*>(RadioButton10), static_cast<QWidget*>(LabelCalc),
                       static_cast<QWidget*>(RadioButton11), static_cast<QWidget*>(LabelChange)})
        fiat->addWidget(w);
    ImageFiatNotice = platform::makePicture(ecText("ImageFiatNotice"), QString::fromLatin1(platform::symbol::kInformation),
                                            content, ecText("Fiat format"));
    fiat->addWidget(ImageFiatNotice);
    fiat->addStretch(1);
    l->addLayout(fiat);

    // Confirmation and the two commands.
    auto* commands = new QHBoxLayout;
    CheckBox3 = new QCheckBox(content);
    CheckBox3->setObjectName(ecText("CheckBox3"));
    LabelConfirm = new platform::ClickLabel(ecText("LabelConfirm"), ecText("I confirm amount and fees"), content);
    ImageUnconfirmed = platform::makeWarningIcon(ecText("ImageUnconfirmed"), content, kConfirmFirst);
    // The card starts unconfirmed: the warning shows and the two commands are hidden, the same
    // state setConfirmed(false) produces.
    ImageUnconfirmed->show();
    ImageWarning = platform::makeWarningIcon(ecText("ImageWarningEncash"), content, ecText("Show the checks"));
    commands->addWidget(CheckBox3);
    commands->addWidget(LabelConfirm);
    commands->addWidget(ImageUnconfirmed);
    commands->addSpacing(20);
    signNow = platform::makeMenuEntry(content, ecText("Image22"), ecText("Label93"), ecText("Sign now"), commands);
    addForSignature = platform::makeMenuEntry(content, ecText("Image24"), ecText("Label94"), ecText("Add for signature"), commands);
    commands->addWidget(ImageWarning);
    commands->addStretch(1);
    l->addLayout(commands);
    l->addStretch(1);
    signNow.setVisible(false);
    addForSignature.setVisible(false);

    // ---- Signals ----
    connect(ComboBox5, &QComboBox::activated, this, [this] {
        pendingFill_.reset();  // the investor's own choice
        // The activated signal comes from the user's choice and not from setCurrentIndex, so
        // filling the box from code is never taken for his choice.
        notePartnerChoice();
        ComboBox5Change();
    });
    // This signal also fires when code changes the index. Code that refills or moves the box
    // therefore blocks the box's signals and calls ComboBox7Change itself, once the box and the
    // address table agree.
    connect(ComboBox7, &QComboBox::currentIndexChanged, this, [this] {
        if (!busy_) ComboBox7Change();
    });
    // Also fires for values set by code; busy_ is how such code holds back the fee calculation and
    // the checks.
    connect(NumberBox2, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!busy_) NumberBox2Change();
    });
    NumberBox2->installEventFilter(this);
    connect(Label101, &platform::ClickLabel::clicked, this, [this] {
        QApplication::clipboard()->setText(Label101->text());
        // The mark stays until LoadEncasherAddress hides it, so it never stands beside an address
        // that was not copied.
        TickAddress->show();
    });
    connect(Label102, &platform::ClickLabel::clicked, this, [this] {
        QApplication::clipboard()->setText(Label102->text());
        TickTag->show();
    });
    connect(LabelFeeCaption, &platform::ClickLabel::clicked, this, [] { platform::ShowInfo(kFeeExplainedEncash); });
    connect(LabelMinAmountCaption, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(kMinAmountExplainedEncash); });
    connect(LabelMinCaption, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(ecText("Minimum to withdraw = Fee + Minimal amount")); });
    connect(ImageNotice, &platform::ClickLabel::clicked, this, [this] {
        if (showNotice) showNotice(noticeText);
    });
    connect(ImageFiatNotice, &platform::ClickLabel::clicked, this, [this] {
        if (showFiatNotice) showFiatNotice();
    });
    for (QLineEdit* e : {Edit8, Edit9, Edit10, Edit11, Edit12, Edit13})
        connect(e, &QLineEdit::textChanged, this, [this, e] { limitText(e); });
    connect(ComboBox8, &QComboBox::activated, this, [this] {
        // Dropped before the fill and not after it: Fill_EncashTemplate may leave a new pending
        // coin and amount of its own, which a later reset would lose.
        pendingFill_.reset();
        Fill_EncashTemplate();
        notePartnerChoice();  // the template he chose names the partner
    });
    // The commands' captions log; their pictures run them without a log line.
    connect(saveTemplate.caption, &platform::ClickLabel::clicked, this, [this] {
        // A command: the template stored and the box listing it again.
        const platform::NamedWait wait(platform::WaitFor::Command);
        platform::logFromCaption(saveTemplate.caption, ecText("Consumer account - New encashment - Save as template command"));
        Save_EncashTemplate();
    });
    connect(RadioButton3, &QRadioButton::clicked, this, [this] { RadioButton3Click(); });
    connect(LabelOnlyOnce, &platform::ClickLabel::clicked, this, [this] {
        // setChecked emits no clicked signal, so the handler is called directly. The same holds
        // for the toggle behind LabelConfirm below.
        RadioButton3->setChecked(true);
        RadioButton3Click();
    });
    connect(RadioButton4, &QRadioButton::clicked, this, [this] { RadioButton4Click(); });
    connect(scheduleEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        // The schedule dialog opens from the caption only while "Schedule" is the choice; under
        // "Only once" the record must stay the one-off one.
        if (RadioButton4->isChecked()) ScheduleEncash();
    });
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    connect(LabelConfirm, &platform::ClickLabel::clicked, this, [this] {
        CheckBox3->toggle();
        CheckBox3Click();
    });
    connect(ImageUnconfirmed, &platform::ClickLabel::clicked, this, [] { platform::ShowInfo(kConfirmFirst); });
    connect(ImageWarning, &platform::ClickLabel::clicked, this, [this] {
        if (showChecks) showChecks(checkMessages);
    });
    connect(CheckBox5, &QCheckBox::clicked, this, [this] { CheckBox5Click(); });
    connect(NumberBox4, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!busy_) NumberBox4Change();
    });
    // Both arrows run the same step. The method knows no direction, it takes the currency that
    // follows the one shown.
    connect(UpDown1Up, &platform::ClickLabel::clicked, this, [this] { UpDown1Changing(); });
    connect(UpDown1Down, &platform::ClickLabel::clicked, this, [this] { UpDown1Changing(); });
    connect(LabelCalc, &platform::ClickLabel::clicked, this, [this] {
        if (RadioButton10->isEnabled()) RadioButton10->setChecked(true);
    });
    connect(LabelChange, &platform::ClickLabel::clicked, this, [this] {
        if (RadioButton11->isEnabled()) RadioButton11->setChecked(true);
    });
    connect(signNow.caption, &platform::ClickLabel::clicked, this, [this] {
        // Commands: the code mailed and the code window opened; the order stored.
        const platform::NamedWait wait(platform::WaitFor::Command);
        // Any answer but 1 ends the command before it is logged, so the log holds no command that
        // could not start.
        if (window_->databaseInUse().CheckConnection() != 1) return;
        platform::logFromCaption(signNow.caption, ecText("Consumer account - New encashment - Sign now command"));
        EncashSign1();
    });
    connect(addForSignature.caption, &platform::ClickLabel::clicked, this, [this] {
        const platform::NamedWait wait(platform::WaitFor::Command);
        if (window_->databaseInUse().CheckConnection() != 1) return;
        platform::logFromCaption(addForSignature.caption, ecText("Consumer account - New encashment - Add for signature command"));
        Encash_Add_To_Signature();
    });
    // "Only once"/"Schedule" and "Calc"/"Change" are two choices of their own.
    for (const auto& pair : {std::pair{RadioButton3, RadioButton4}, std::pair{RadioButton10, RadioButton11}}) {
        // Qt treats the radio buttons of one parent as one exclusive set, and all four sit in the
        // same content widget. Without a group for each pair, checking "Calc" would uncheck "Only
        // once".
        auto* group = new QButtonGroup(content);
        group->addButton(pair.first);
        group->addButton(pair.second);
    }
    RadioButton3->setChecked(true);
    RadioButton10->setChecked(true);
    // CheckBox5 starts unticked, so this call greys the fiat controls from the beginning.
    CheckBox5Click();
}

Decimal EncashmentCard::amount() const { return ecValue(NumberBox2); }

// Goes through the box, which limits the value to its range and rounds it to its decimals, so
// amount() may give back less precise a figure than was passed in. A changed value runs
// NumberBox2Change unless busy_ is set. NumberBox4Change relies on that for the new fees, while
// ComboBox7Change and followSharedReads hold it back and work the fees out themselves.
void EncashmentCard::setAmount(const Decimal& a) {
    NumberBox2->setValue(a.toDouble());
}

bool EncashmentCard::controlsEnabled() const {
    QWidget* content = card->findChild<QWidget*>(ecText("Card6Content"));
    return content && content->isEnabled();
}

void EncashmentCard::setCardEnabled(bool on) {
    if (QWidget* content = card->findChild<QWidget*>(ecText("Card6Content"))) content->setEnabled(on);
}

// Brings the card to its starting state for a new showing. The coins and the address are emptied
// first, so nothing of the previous showing remains visible while the reads run; then the three
// reads are started and the inputs cleared. What the investor chooses before an answer arrives is
// kept by the methods that receive it.
void EncashmentCard::NewEncashFormat() {
    {
        // Blocked, because clearing would otherwise run ComboBox7Change while the address table
        // still holds the old entries.
        const QSignalBlocker b(ComboBox7);
        ComboBox7->clear();
    }
    window_->EncashAddress.clear();
    LoadEncasherAddress();  // no address until the coins are read
    setConfirmed(false);
    signNow.setVisible(false);
    addForSignature.setVisible(false);
    // A fill left over from an earlier showing would otherwise be applied when the new addresses
    // answer.
    pendingFill_.reset();
    LoadEncasherCurrencies();
    partnerChosen_.reset();  // nothing chosen yet in this showing
    LoadEncashPartners();
    readEncashTemplates();
    Control_1_Encash();
    // Without busy_ the two setValue calls would each start a conversion or a fee calculation for
    // values that are about to be replaced.
    busy_ = true;
    NumberBox4->setValue(0);
    NumberBox2->setValue(0);
    busy_ = false;
    for (QLineEdit* e : {Edit8, Edit9, Edit10, Edit11, Edit12, Edit13}) e->clear();
    RadioButton3->setChecked(true);
    // Also puts the one-off schedule back into the window's record, which setChecked alone would
    // not do.
    RadioButton3Click();
    scheduleEntry.setEnabled(false);
    RadioButton10->setChecked(true);
    CheckBox5->setChecked(false);
    Label169->setText(Decipher(ProgramState::current().Investor.snapshot()->BankCurrency));
    // An investor without a stored bank currency starts with EUR, so the conversion has a currency
    // to work with.
    if (Label169->text().isEmpty()) Label169->setText(ecText("EUR"));
    CheckBox5Click();
}

// Numbers the passes so that a late answer cannot overwrite a newer one: opened twice, the card is
// at pass 2, and the answer of pass 1 is dropped when it arrives. The QPointer covers the case
// that the card is gone by then.
void EncashmentCard::LoadEncashPartners() {
    const int pass = ++partnerPass_;
    QPointer<EncashmentCard> self(this);
    workers::Worker::Launch(new TLoadEncashPartnersThread(
        [self, pass](const QList<RPartner94>& partners) {
            if (self && pass == self->partnerPass_) self->applyPartners(partners);
        },
        workers::WorkerEnv{&ProgramState::current(), &window_->databaseInUse()}));
}

// Keeps the partner's record and not his position, because the next list may have him elsewhere.
// An index outside the table clears the choice.
void EncashmentCard::notePartnerChoice() {
    const int p = ComboBox5->currentIndex();
    if (p >= 0 && p < window_->EncashIndexTable.size()) partnerChosen_ = window_->EncashIndexTable[p];
    else partnerChosen_.reset();
}

// Fills the box and EncashIndexTable from the same list, index for index; values() and
// templateValues rely on that to find the partner behind the entry shown. An empty list disables
// the whole card after telling the investor, and a later list with partners enables it again.
void EncashmentCard::applyPartners(const QList<RPartner94>& partners) {
    ++partnerLoads_;
    ComboBox5->clear();
    window_->EncashIndexTable = partners;
    for (const RPartner94& p : partners) ComboBox5->addItem(p.name);
    if (partners.isEmpty()) {
        setCardEnabled(false);
        platform::ShowInfo(kNobodyAllowsEncash);
        return;
    }
    // The first partner unless the investor chose one while the list was
    // read: that one stays while listed; gone, none is chosen for him (the
    // checks ask for a partner).
    int at = 0;
    if (partnerChosen_) {
        // With partners A, B and C and B chosen earlier, the loop ends at 1. If B is no longer
        // listed, -1 remains, the box shows no entry and Control_1_Encash reports a missing
        // partner instead of passing the order to somebody else.
        at = -1;
        for (int i = 0; i < partners.size(); ++i)
            if (partners[i].id == partnerChosen_->id && partners[i].ReferalCode == partnerChosen_->ReferalCode) at = i;
    }
    ComboBox5->setCurrentIndex(at);
    setCardEnabled(true);
    if (at < 0) Control_1_Encash();
}

void EncashmentCard::ComboBox5Change() {
    // The coins are the investor's own deposit addresses, whoever encashes:
    // listed again from those read, the coin chosen (and its amount) kept.
    if (addressesReading_) {
        // The address table is empty until the read answers, and applyOwnAddresses lists the coins
        // then; here the checks are merely run again.
        Control_1_Encash();
        return;
    }
    listCoins();
}

// What the read of the investor's own deposit addresses answers.
struct OwnAddresses {
    bool found = false;  // the investor's row with its pair
    bool read = true;    // false: the exchange did not give the addresses
    // Stays empty with read still true when the investor's row holds no key pair: no call is made
    // to the exchange, and the card lists no coin without reporting a failed read.
    TAddresses addresses;
};

// Empties the coins, marks the read as running and starts it; applyOwnAddresses continues on the
// window thread with the answer. Without a connection it returns at once and changes nothing.
void EncashmentCard::LoadEncasherCurrencies() {
    db::Database& database = window_->databaseInUse();
    if (database.CheckConnection() != 1) return;
    // Read off the window thread: no coin is listed until the addresses
    // answer, and the checks wait for them.
    {
        const QSignalBlocker b(ComboBox7);
        ComboBox7->clear();
    }
    window_->EncashAddress.clear();
    // Stays set until applyOwnAddresses clears it. Meanwhile ComboBox5Change lists no coins,
    // applyFill puts a template's coin and amount aside, and the checks are told that the
    // addresses are still being read.
    addressesReading_ = true;
    LoadEncasherAddress();
    // Taken here as copies: the first lambda runs off the window thread and must not reach into
    // the card or its window.
    const QString code = ProgramState::current().Investor.snapshot()->MyReferalCode;
    const QString investors = ecInvestors();
    db::Database* db = &database;
    addressesRead_->setDatabase(db);
    addressesRead_->start<OwnAddresses>(
        [db, code, investors] {
            OwnAddresses answer;
            ApiKeyPair pair;
            try {
                const db::ConnectionPtr c = db->NewConnection();
                if (!c) return answer;
                // The table name is put into the text because a name cannot be bound; the code is
                // bound as a value. Columns 0, 2 and 3 go to UnwrapKeyPair, column 1 is the c89
                // searched for, so a change to the column list has to keep these positions.
                db::Query q(c, QStringLiteral("select c69,c89,c168,c169 from %1 where c89=?").arg(investors));
                q.bind(code);
                q.exec();
                if (!q.next()) return answer;
                pair = UnwrapKeyPair(q.text(0), q.text(2), q.text(3));
            } catch (const std::exception&) {
                // A failed query and a key pair that cannot be unwrapped both leave found false,
                // which the card treats as a row it could not read.
                return answer;
            }
            answer.found = true;
            // An address list that could not be read is no account without
            // addresses: no coin is listed, the note says why and nothing is
            // encashed.
            if (!pair.isEmpty()) {
                TQuillmontApi api;
                answer.addresses = api.GetAddresses(pair.key, pair.secret);
                answer.read = api.lastStatus() == exchange::CallStatus::Ok;
            }
            return answer;
        },
        [this](OwnAddresses& answer) { applyOwnAddresses(answer); });
    // Run now, with the read marked as running, so the commands are disabled for the right reason
    // until the answer comes.
    Control_1_Encash();
}

// Tells three answers apart: no row read, a row whose addresses the exchange did not give, and
// addresses read. The second empties the coin list and sets the note, the third lists the coins.
void EncashmentCard::applyOwnAddresses(const OwnAddresses& answer) {
    addressesReading_ = false;
    if (!answer.found) {
        // The investor's own row could not be read: the card stays as it is.
        Control_1_Encash();
        return;
    }
    const auto sc = ProgramState::current().sc.snapshot();
    addressesNote->reset();
    addressesNote->readEnded(answer.read);
    // An unread answer is turned into an empty list, so coins of an earlier read cannot stay on
    // offer.
    window_->EncashAddress =
        EncasherAddresses(answer.read ? answer.addresses : TAddresses{},
                          *exchange::ExchangeCaches::current().CurrencyList.snapshot(), {sc->Memo, sc->PingPong, sc->Pooled});
    listCoins();
    // A template chosen while the coins were read gets its coin and amount now.
    if (pendingFill_) {
        // exchange empties the member before the coin is chosen, so the fill is applied once.
        const PendingFill fill = *std::exchange(pendingFill_, std::nullopt);
        chooseCoin(fill.coin);
        // After the coin, for two reasons. ComboBox7Change sets the coin's decimals, and it may
        // write a converted amount of its own. Set earlier, 0.12345678 would shrink to 0.12 in a
        // box that still has 2 decimals.
        NumberBox2->setValue(fill.amount.toDouble());
    }
}

// Refills the coin box from EncashAddress, index for index, and then runs ComboBox7Change once.
// That call is made even when the same coin stays, because its address or fee may have changed.
void EncashmentCard::listCoins() {
    const QList<RAddress94>& list = window_->EncashAddress;
    const QString chosen = ComboBox7->currentText();
    const int chosenAt = ComboBox7->currentIndex();
    {
        const QSignalBlocker b(ComboBox7);
        ComboBox7->clear();
        for (const RAddress94& a : list) ComboBox7->addItem(a.Currency);
    }
    if (list.isEmpty()) {
        LoadEncasherAddress();  // no coin: no address of the one shown before
        Control_1_Encash();     // and the commands say why
        return;
    }
    // The coin chosen stays (and the amount typed for it), at its own entry
    // (a coin with two addresses keeps the one chosen); otherwise the first.
    int at = 0;
    // Takes the old position if the same coin is still there. For BTC, ETH, ETH with the third
    // entry chosen, index 2 is kept, where a search by name would fall back to index 1 and another
    // address. If the position no longer fits, the first entry of that name is used, and index 0
    // when the coin is gone.
    if (!chosen.isEmpty() && chosenAt >= 0 && chosenAt < list.size() && list[chosenAt].Currency == chosen) {
        at = chosenAt;
    } else {
        for (int i = 0; i < list.size(); ++i)
            if (!chosen.isEmpty() && list[i].Currency == chosen) {
                at = i;
                break;
            }
    }
    {
        const QSignalBlocker b(ComboBox7);
        ComboBox7->setCurrentIndex(at);
    }
    ComboBox7Change();
}

// A coin that is not listed changes nothing. The signals are blocked and ComboBox7Change is called
// by hand, because the box emits no change when the coin is already the current one, and the
// address and fees must be loaded then too.
void EncashmentCard::chooseCoin(const QString& coin) {
    for (int i = 0; i < ComboBox7->count(); ++i)
        if (ComboBox7->itemText(i) == coin) {
            {
                const QSignalBlocker b(ComboBox7);
                ComboBox7->setCurrentIndex(i);
            }
            ComboBox7Change();
        }
}

void EncashmentCard::ComboBox7Change() {
    if (ComboBox7->currentIndex() < 0 || ComboBox7->currentText().isEmpty()) return;
    if (window_->databaseInUse().CheckConnection() != 1) return;
    const QString coin = ComboBox7->currentText();
    // busy_ is a plain flag and no counter: a call in this stretch that set and cleared it would
    // end the outer stretch early. The decimals come before the converted amount, since setAmount
    // rounds to them, and the fees come last, since they depend on the amount.
    busy_ = true;
    NumberBox2->setDecimals(AmountDecimals(coin));
    if (CheckBox5->isChecked()) {
        const Decimal btFee = ecSetting(ProgramState::current().Options.snapshot()->BTFee);
        // Remembers that the conversion used prices whose read is failing, so that
        // followSharedReads converts again once the read works. The state is asked before the
        // prices are copied; the prices are then never older than the state says.
        fiatHeld_ = exchange::ExchangeCaches::current().TickersState.get().failing();
        setAmount(FiatToCoin(ecTickers(), Label169->text(), coin, btFee, ecValue(NumberBox4)));
    }
    busy_ = false;
    LoadEncasherAddress();
    Control_1_Encash();
}

// Works out the service fee for a quantity of a coin; callers use its SellQuantity. The result
// alone does not show whether a fee of zero was calculated or missing, so feeComputed_ says it,
// and Control_1_Encash and values() refuse when it is false.
RCalFee EncashmentCard::fee(const QString& coin, const Decimal& quantity) {
    // Both flags are set before the early return, so without a coin or a connection the fee counts
    // as not computed and not as zero.
    feeComputed_ = false;
    minTradeSizeMissing_ = false;
    if (coin.isEmpty() || window_->databaseInUse().CheckConnection() != 1) {
        showFeeNote();
        return {};
    }
    const auto options = ProgramState::current().Options.snapshot();
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    const FeeInputs in = FeeInputsFrom(coin.toUpper(), quantity, Decipher(options->FeeCurrency),
                                       ecSetting(options->FT_Withdrawal_Fee), ecSetting(options->BTFee),
                                       *caches.MarketList.snapshot(), *caches.CurrencyList.snapshot(), ecTickers());
    const FeeOutcome o = CalculateFee(in);
    feeComputed_ = o.computed;
    // A minimum trade size not read is said by the card's note, once.
    minTradeSizeMissing_ = o.minTradeSizeMissing;
    showFeeNote();
    return o.fee;
}

// Derives the note from four things: a coin chosen, its blockchain fee, the minimum trade size and
// the reads not current. Call it after changing any of these; an empty text hides the note.
void EncashmentCard::showFeeNote() {
    feeNote->setText(
        FeeNoteText(!ComboBox7->currentText().isEmpty(), blockchainFee_.has_value(), minTradeSizeMissing_, notCurrent_));
    feeNote->setVisible(!feeNote->text().isEmpty());
}

// Stores the exact figures and puts their texts on the labels. Orders and checks use the stored
// ones: values() takes both fees from the window, and Control_1_Encash compares with the members,
// so a label's rounding or marking never enters a calculation.
void EncashmentCard::setFigures(const EncashFigures& f) {
    window_->Fee_Glob_En = f.blockchainFee;
    window_->Quillmont_fee_En = f.serviceFee;
    feeAtLeast_ = f.feeAtLeast;
    minAmount_ = f.minAmount;
    min_ = f.min;
    LabelFee->setText(ecFigure(f.feeAtLeast));
    LabelMinAmount->setText(ecFigure(f.minAmount));
    LabelMin->setText(ecFigure(f.min));
}

void EncashmentCard::LoadEncasherAddress() {
    TickAddress->hide();
    const int index = ComboBox7->currentIndex();
    const QList<RAddress94>& list = window_->EncashAddress;
    // No coin chosen, or an index beyond the list, gives an empty entry, and the code below then
    // clears the address, the tag and the figures without a case of its own.
    const RAddress94 entry = index >= 0 && index < list.size() ? list[index] : RAddress94{};
    Label101->setText(entry.Address);
    const bool tag = !entry.Tag.isEmpty();
    Label102->setText(entry.Tag);
    TickTag->hide();
    LabelTagCaption->setVisible(tag);
    Label102->setVisible(tag);
    const QString upper = entry.Currency.toUpper();
    // EUR and USD get no address row; the tag row follows the entry's tag alone.
    const bool fiatCoin = upper == QLatin1String("EUR") || upper == QLatin1String("USD");
    LabelAddressCaption->setVisible(!fiatCoin);
    // A copy command with nothing to copy yet (no address read) is not shown.
    Label101->setVisible(!fiatCoin && !entry.Address.isEmpty());
    // The old coin's figures are removed before the new ones are worked out, so nothing of them
    // survives when there is no coin to show.
    feeAtLeast_ = minAmount_ = min_ = Decimal();
    blockchainFee_.reset();
    // Without a coin no fee is missing, so the flag is true here; with one, fee() sets it
    // according to the calculation.
    feeComputed_ = true;
    minTradeSizeMissing_ = false;
    LabelFee->setText(ecText("0.00000000"));
    LabelMinAmount->setText(ecText("0.00000000"));
    LabelMin->setText(ecText("0.00000000"));
    ImageNotice->hide();
    offlineLine.clear();
    if (!entry.Currency.isEmpty()) showFees(upper);
    showFeeNote();
}

void EncashmentCard::showFees(const QString& upper) {
    // The states first: a pass replaces its list before its state, so the
    // lists read after them are never older than the states say.
    readsSeen_ = FigureReadsOf(exchange::ExchangeCaches::current());
    const auto sc = ProgramState::current().sc.snapshot();
    const TCurrency c = exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(upper);
    // A blockchain fee the currencies' answer lacked is no fee of 0: the
    // figures show nothing and nothing is encashed.
    blockchainFee_ = c.TxFee;
    // An empty BT is passed on as empty text and not given to Decipher.
    const NoticeView notice = NoticeOf(c.Notice, sc->BT.isEmpty() ? QString() : Decipher(sc->BT));
    noticeText = notice.text;
    ImageNotice->setVisible(!c.Notice.isEmpty());
    ImageNotice->setToolTip(noticeText);
    offlineLine = notice.offline;
    // blockchainFee_ has to be set by now, because fee() refreshes the note, which depends on it.
    const RCalFee f = fee(upper, amount());
    // An unread blockchain fee is calculated as zero here, and the labels are then emptied so that
    // no such figure is shown. The refusal does not rest on these numbers but on blockchainFee_
    // having no value.
    setFigures(FiguresOf(c.TxFee.value_or(Decimal()), f.SellQuantity));
    if (!blockchainFee_)
        for (QLabel* figure : {LabelFee, LabelMinAmount, LabelMin}) figure->clear();
}

// The figures and the amount as the investor sees them, in one comparable value. followSharedReads
// compares it before and after an update, and the order hooks compare it between the command and
// the taking of the values.
EncashmentCard::FeesShown EncashmentCard::feesShown() const {
    return {blockchainFee_, feeAtLeast_, minAmount_, min_, feeComputed_, offlineLine, amount()};
}

// Brings the figures in line with the shared reads and answers whether anything shown has changed.
// It runs at the start of each Control_1_Encash, the follow timer's calls included, so the early
// return for "nothing new" is the usual path.
bool EncashmentCard::followSharedReads() {
    const QString upper = ComboBox7->currentText().toUpper();
    if (upper.isEmpty() || window_->databaseInUse().CheckConnection() != 1) return false;
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    // An amount converted at prices not current is converted again once
    // their read answers.
    const bool reconvert = fiatHeld_ && CheckBox5->isChecked() && !caches.TickersState.get().failing();
    const auto sc = ProgramState::current().sc.snapshot();
    const TCurrency c = caches.CurrencyList.snapshot()->GetCurrency(upper);
    // Nothing new since the figures were worked out: no pass answered or
    // failed, and they met nothing not read.
    if (!reconvert && FigureReadsOf(caches) == readsSeen_ && c.TxFee == blockchainFee_ && feeComputed_ &&
        !minTradeSizeMissing_ && NoticeOf(c.Notice, sc->BT.isEmpty() ? QString() : Decipher(sc->BT)).offline == offlineLine)
        return false;
    // Taken before the conversion, so that an amount changed by new prices counts as a change and
    // withdraws the confirmation.
    const FeesShown shown = feesShown();
    if (reconvert) {
        // Without busy_ the new amount would run NumberBox2Change, which calls Control_1_Encash,
        // which calls this method again.
        busy_ = true;
        NumberBox4Change();
        busy_ = false;
    }
    // Also renews readsSeen_, which lets the next call return early.
    showFees(upper);
    const bool changed = shown != feesShown();
    if (changed) setConfirmed(false);  // the fees the investor confirmed are no longer the fees shown
    return changed;
}

// An empty list means that the reads behind the figures are current. Control_1_Encash shows the
// reasons, and values() asks again at the moment the order is taken.
QStringList EncashmentCard::figuresRefusals() const {
    return FiguresRefusals(exchange::ExchangeCaches::current(), ComboBox7->currentText(),
                           Decipher(ProgramState::current().Options.snapshot()->FeeCurrency), CheckBox5->isChecked());
}

void EncashmentCard::markFigures() {
    const QString coin = ComboBox7->currentText();
    const bool currencies = !exchange::ExchangeCaches::current().CurrenciesState.get().failing();
    // "Min amount" is of the blockchain fee alone; "Fee >=" and "Min" hold
    // the service fee too.
    platform::showFigure(LabelMinAmount, coin, LabelMinAmount->text(), currencies);
    // Relies on notCurrent_, so Control_1_Encash assigns that list before it calls this method.
    for (QLabel* figure : {LabelFee, LabelMin}) platform::showFigure(figure, coin, figure->text(), notCurrent_.isEmpty());
}

// The last look before an order is taken; an empty answer lets it go on. The checks run first
// because they refresh the figures and notCurrent_. If the fee was 0.0005 when the command was
// given and a read has since brought 0.0006, the comparison fails and kFeesChanged is answered.
QString EncashmentCard::refusalAtTake(const FeesShown& atCommand) {
    Control_1_Encash();
    if (!notCurrent_.isEmpty()) return notCurrent_.join(QLatin1Char('\n'));
    if (feesShown() != atCommand) return kFeesChanged;
    return {};
}

// Keeps the tick, the warning and the two commands in step, so use it instead of setting CheckBox3
// alone. Confirmation decides whether the commands are visible, the checks in Control_1_Encash
// decide whether they are enabled; an order needs both.
void EncashmentCard::setConfirmed(bool on) {
    {
        const QSignalBlocker b(CheckBox3);
        CheckBox3->setChecked(on);
    }
    ImageUnconfirmed->setVisible(!on);
    signNow.setVisible(on);
    addForSignature.setVisible(on);
}

// The confirmation covered the previous amount and is withdrawn first. The checks come last,
// because they read the feeAtLeast_ set here.
void EncashmentCard::NumberBox2Change() {
    setConfirmed(false);
    const RCalFee f = fee(ComboBox7->currentText(), amount());
    window_->Quillmont_fee_En = f.SellQuantity;
    // A service fee of 0.002 and a blockchain fee of 0.0005 make 0.0025. When the blockchain fee
    // was not read, the label is left empty, because the sum would lack a part.
    feeAtLeast_ = f.SellQuantity + window_->Fee_Glob_En;
    LabelFee->setText(blockchainFee_ ? ecFigure(feeAtLeast_) : QString());
    Control_1_Encash();
}

// Watches without consuming: every event goes on to the base class, so the label and the amount
// box behave as usual. The tip is one shared form, shown on entering LabelFee and closed on
// leaving it.
bool EncashmentCard::eventFilter(QObject* watched, QEvent* e) {
    if (watched == LabelFee && (e->type() == QEvent::Enter || e->type() == QEvent::Leave)) {
        if (auto* tip = window_->formsInUse().get<TForm105>()) {
            if (e->type() == QEvent::Enter) {
                tip->setFees(MyFloatToStr(window_->Fee_Glob_En), MyFloatToStr(window_->Quillmont_fee_En),
                             ComboBox7->currentText());
                tip->showBeside(QCursor::pos());
            } else {
                tip->close();
            }
        }
    }
    if (watched == NumberBox2 && e->type() == QEvent::MouseButtonPress) setConfirmed(false);
    return QObject::eventFilter(watched, e);
}

void EncashmentCard::CheckBox3Click() {
    if (CheckBox3->isChecked()) {
        const auto investor = ProgramState::current().Investor.snapshot();
        // The flag is text, so it is compared with "false" and any other content counts as paid.
        // The request goes out through a link that may not be set. The tick itself is accepted
        // either way, while Control_1_Encash passes the unpaid fee on to the checks.
        if (investor->CA_IsFeePaid == QLatin1String("false") && hubLinks().withdrawCAFeeRequest)
            hubLinks().withdrawCAFeeRequest();
    }
    setConfirmed(CheckBox3->isChecked());
}

// Only switches the controls; ticking the box does not itself convert anything. The amount follows
// when the fiat figure, its currency or the coin changes.
void EncashmentCard::CheckBox5Click() {
    const bool on = CheckBox5->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(RadioButton10), static_cast<QWidget*>(RadioButton11),
                       static_cast<QWidget*>(LabelCalc), static_cast<QWidget*>(LabelChange),
                       static_cast<QWidget*>(NumberBox4), static_cast<QWidget*>(UpDown1Up),
                       static_cast<QWidget*>(UpDown1Down)})
        w->setEnabled(on);
}

// Turns the fiat figure into a coin amount and writes it into NumberBox2. Called from the box's
// signal, that write leads on to NumberBox2Change and so to new fees and checks; the caller that
// sets busy_ does this work itself.
void EncashmentCard::NumberBox4Change() {
    if (!CheckBox5->isChecked()) return;
    const Decimal btFee = ecSetting(ProgramState::current().Options.snapshot()->BTFee);
    fiatHeld_ = exchange::ExchangeCaches::current().TickersState.get().failing();
    setAmount(FiatToCoin(ecTickers(), Label169->text(), ComboBox7->currentText(), btFee, ecValue(NumberBox4)));
}

void EncashmentCard::UpDown1Changing() {
    if (!CheckBox5->isChecked()) return;
    // The typed figure stays and is read in the new currency: 100 of the old one becomes 100 of
    // the next, and the coin amount is converted anew.
    Label169->setText(NextFiatCurrency(Label169->text()));
    NumberBox4Change();
}

// Choosing "Only once" replaces the window's schedule by a one-off one, so a schedule set earlier
// is lost and has to be entered again.
void EncashmentCard::RadioButton3Click() {
    if (!RadioButton3->isChecked()) return;
    scheduleEntry.setEnabled(false);
    window_->EncashScheduler = OneOffSchedule();
    Control_1_Encash();
}

void EncashmentCard::RadioButton4Click() {
    if (!RadioButton4->isChecked()) return;
    scheduleEntry.setEnabled(true);
    // The checks see the order as scheduled before the dialog opens. The dialog comes last,
    // because ending it without a result switches the card back to "Only once".
    Control_1_Encash();
    ScheduleEncash();
}

TForm97* EncashmentCard::scheduleDialog() const { return window_->formsInUse().get<TForm97>(); }

// The dialog works on the window's EncashScheduler, the record takeShared copies into orders and
// templates. It is a shared form that may outlive the card, so its callbacks hold a QPointer and
// answer empty when the card is gone. If no such form is in use, nothing happens.
void EncashmentCard::ScheduleEncash() {
    TForm97* dialog = scheduleDialog();
    if (!dialog) return;
    dialog->record = &window_->EncashScheduler;
    QPointer<EncashmentCard> self(this);
    dialog->coin = [self] { return self ? self->ComboBox7->currentText() : QString(); };
    // Offers the schedule of the template chosen in ComboBox8. The blank entry and an index
    // without a template give no schedule.
    dialog->templateSchedule = [self]() -> std::optional<RSchedule> {
        if (!self || self->ComboBox8->currentText().isEmpty()) return std::nullopt;
        const auto t = TemplateAtBoxIndex(self->window_->EncashTemplateTable, self->ComboBox8->currentIndex());
        if (!t) return std::nullopt;
        return t->Scheduler;
    };
    // The server's date as its clock's refresh last read it: choosing the
    // schedule reads nothing.
    dialog->serverToday = []() -> std::optional<QDate> {
        const QDate d = QDate::fromString(Decipher(ProgramState::current().sc.snapshot()->ServerDate),
                                          QStringLiteral("dd.MM.yyyy"));
        // A date that is missing or not in the day, month, year form gives no date, and the
        // computer's own clock is not used in its place.
        if (!d.isValid()) return std::nullopt;
        return d;
    };
    if (!dialog->Run()) {
        // Without a server date the order stays "Only once".
        RadioButton3->setChecked(true);
        RadioButton3Click();
    }
}

// A text over the limit is removed as a whole and not cut, so no shortened symbol or message can
// slip into an order. clear() emits textChanged and enters this method once more with an empty
// text, which passes the limit.
void EncashmentCard::limitText(QLineEdit* edit) {
    if (edit->text().size() > kMaxTextLength) {
        edit->clear();
        platform::ShowError(kMax125);
    }
    if (edit == Edit13) saveTemplate.setEnabled(!Edit13->text().isEmpty());
}

// The card's central check, run after changes and by the follow timer. The order matters:
// followSharedReads may change the amount and the fees that go into the input, and notCurrent_
// must be set before the note and the marks that use it. The outcome decides whether the commands
// are enabled and which messages ImageWarning shows when clicked.
void EncashmentCard::Control_1_Encash() {
    followSharedReads();
    // The coins and their fees are the currencies as last read: the note
    // says while that read fails.
    addressesNote->setAside(exchange::CurrenciesWord(exchange::ExchangeCaches::current()));
    // The figures of a read that fails now are shown marked; the fee note
    // says why nothing is encashed on them.
    notCurrent_ = figuresRefusals();
    showFeeNote();
    markFigures();
    ImageWarning->hide();
    // The commands are enabled first and disabled below when the outcome says so, so a reason that
    // has gone away needs no undoing.
    signNow.setEnabled(true);
    addForSignature.setEnabled(true);
    EncashCheckInput in;
    in.min = min_;
    in.amount = amount();
    in.feeAtLeast = feeAtLeast_;
    in.minAmount = minAmount_;
    in.offlineLine = offlineLine;
    // A filled box with no entry chosen counts as well; applyPartners leaves it so when the chosen
    // partner is no longer listed.
    in.partnerListEmpty = ComboBox5->count() == 0 || ComboBox5->currentIndex() < 0;
    in.currencyListEmpty = ComboBox7->count() == 0;
    in.addressesNotRead = addressesNote->failed();
    in.addressesReading = addressesReading_;
    const bool coin = !ComboBox7->currentText().isEmpty();
    // These two refusals need a coin. Without one the empty coin list is the reason to give, and a
    // missing fee would only distract from it.
    in.blockchainFeeNotRead = coin && !blockchainFee_;
    in.feeNotComputed = coin && !feeComputed_;
    in.figuresNotCurrent = notCurrent_;
    in.scheduled = RadioButton4->isChecked();
    in.feeUnpaid = ProgramState::current().Investor.snapshot()->CA_IsFeePaid == QLatin1String("false");
    // The qualified name reaches the free function; the bare name would be this method.
    const EncashCheckOutcome out = consumer_account::Control_1_Encash(in);
    if (in.amount.isNegative()) {
        // Written under busy_, since NumberBox2Change would call this method again.
        busy_ = true;
        setAmount(out.amount);
        busy_ = false;
    }
    // Kept for the click on the warning icon, which hands the lines to showChecks.
    checkMessages = out.messages;
    if (!out.commandsEnabled()) {
        signNow.setEnabled(false);
        addForSignature.setEnabled(false);
        ImageWarning->show();
    }
}

// Fills the fields that orders and templates have in common, so both are taken from the card in
// the same way. A type used here needs members of these names and room for five texts.
template <class Values> void EncashmentCard::takeShared(Values& v) const {
    const QLineEdit* texts[5] = {Edit8, Edit9, Edit10, Edit11, Edit12};
    for (int i = 0; i < 5; ++i) v.texts[i] = texts[i]->text();
    v.repeat = RadioButton4->isChecked();
    v.schedule = window_->EncashScheduler;
    v.fiat = CheckBox5->isChecked();
    v.fiatQuantity = ecValue(NumberBox4);
    // applyFill reads this word back from a template: "change" selects the second button, anything
    // else the first.
    v.fiatMode = RadioButton10->isChecked() ? ecText("calc") : RadioButton11->isChecked() ? ecText("change") : QString();
    v.fiatCurrency = Label169->text();
}

// Collects the order from the card, or answers nullopt when it must not be placed. It repeats the
// essential checks itself, because time has passed since the command was enabled: the shared reads
// may have been replaced while the investor was answering a question.
std::optional<EncashCardValues> EncashmentCard::values() const {
    const int p = ComboBox5->currentIndex();
    const int c = ComboBox7->currentIndex();
    if (p < 0 || p >= window_->EncashIndexTable.size() || c < 0 || c >= window_->EncashAddress.size())
        return std::nullopt;
    // No encashment with a blockchain fee of 0, nor with one other than
    // shown, nor with a service fee not worked out.
    const exchange::Figure sharedFee =
        exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(window_->EncashAddress[c].Currency.toUpper()).TxFee;
    // The fee is read afresh and compared with the one shown. If 0.0005 is on the card and the
    // shared list now holds 0.0006, nothing is taken.
    if (!sharedFee || sharedFee != blockchainFee_ || !feeComputed_) return std::nullopt;
    // Nor with figures of a shared read that fails now.
    if (!figuresRefusals().isEmpty()) return std::nullopt;
    EncashCardValues v;
    v.partner = window_->EncashIndexTable[p];
    v.partnerShown = ComboBox5->currentText();
    v.target = window_->EncashAddress[c];
    v.amount = amount();
    // The exact fees held on the window, not the label texts, which may be marked or empty.
    v.blockchainFee = window_->Fee_Glob_En;
    v.serviceFee = window_->Quillmont_fee_En;
    v.templateName = Edit13->text();
    takeShared(v);
    return v;
}

// Empties the amounts, the texts and the confirmation after an order is stored; partner, coin and
// schedule stay for a further one. Without the confirmation the commands are hidden, so the same
// order cannot be repeated by a second click.
void EncashmentCard::resetAfterStore() {
    setConfirmed(false);
    busy_ = true;
    NumberBox4->setValue(0);
    NumberBox2->setValue(0);
    busy_ = false;
    for (QLineEdit* e : {Edit8, Edit9, Edit10, Edit11, Edit12, Edit13}) e->clear();
    Control_1_Encash();
}

// Stores nothing itself: it hands over to the window's signing step. The worker that stores a
// signed order is started by Make_EncasheSignature.
bool EncashmentCard::EncashSign1() { return window_->openSigning(ecText("EncashSign")); }

namespace {
// Connects a worker with the card. The hooks read and change widgets, so they have to be called on
// the window thread. Each one tests the QPointer, because the card may be closed while the worker
// runs; refusal and take then answer empty and reset does nothing. Build the hooks when the
// command is given, since the figures to compare with are captured here.
OrderHooks ecHooks(EncashmentCard* card, OrderMode mode) {
    QPointer<EncashmentCard> self(card);
    OrderHooks h;
    // The fees shown when the command was given: after "Yes" they must still be those.
    h.refusal = [self, shown = card->feesShown()]() -> QString {
        return self ? self->refusalAtTake(shown) : QString();
    };
    h.take = [self, mode]() -> std::optional<OrderValues> {
        // A card that is gone and a card that refuses look the same to the worker: no values, so
        // no order.
        const std::optional<EncashCardValues> v = self ? self->values() : std::nullopt;
        if (!v) return std::nullopt;
        return EncashOrderValues(*v, mode);
    };
    h.reset = [self](const Decimal&) {
        if (self) self->resetAfterStore();
    };
    return h;
}
} // namespace

// Answers whether the worker was started, not whether the order was stored; the result of the work
// comes later through the hooks.
bool EncashmentCard::Make_EncasheSignature() {
    if (window_->databaseInUse().CheckConnection() != 1 || !ProgramState::current().CanStart()) return false;
    return workers::Worker::Launch(new TMake_EncasheSignatureThread(
        ecHooks(this, OrderMode::SignNow), workers::WorkerEnv{&ProgramState::current(), &window_->databaseInUse()}));
}

bool EncashmentCard::Encash_Add_To_Signature() {
    if (window_->databaseInUse().CheckConnection() != 1) return false;
    // An unpaid fee is told to the investor here, before the test whether work may start, which
    // ends without a message.
    if (ProgramState::current().Investor.snapshot()->CA_IsFeePaid == QLatin1String("false")) {
        platform::ShowError(kFeeUnpaid);
        return false;
    }
    if (!ProgramState::current().CanStart()) return false;
    return workers::Worker::Launch(new TEncash_Add_To_SignatureThread(
        ecHooks(this, OrderMode::ForSignature),
        workers::WorkerEnv{&ProgramState::current(), &window_->databaseInUse()}));
}

// ---- Templates ----------------------------------------------------------------------------

TemplateValues EncashmentCard::templateValues() const {
    // Unlike values(), this refuses nothing: a half-filled card may be kept as a template. Without
    // a valid coin or partner index, the address, the tag or the partner's code simply stays
    // empty.
    TemplateValues v;
    // Templates belong to a login; the same login is used when the list is read.
    v.loginKey = ProgramState::current().Investor.snapshot()->login;
    v.coin = ComboBox7->currentText();
    v.amount = amount();
    const int c = ComboBox7->currentIndex();
    if (c >= 0 && c < window_->EncashAddress.size()) {
        v.address = window_->EncashAddress[c].Address;
        v.tag = window_->EncashAddress[c].Tag;
    }
    v.partnerName = ComboBox5->currentText();
    const int p = ComboBox5->currentIndex();
    if (p >= 0 && p < window_->EncashIndexTable.size()) v.partnerCode = window_->EncashIndexTable[p].ReferalCode;
    v.name = Edit13->text();
    takeShared(v);
    return v;
}

void EncashmentCard::Save_EncashTemplate() {
    db::Database& database = window_->databaseInUse();
    if (database.CheckConnection() != 1) return;
    if (Edit13->text().isEmpty()) {
        platform::ShowError(kTemplateNameEmpty);
        return;
    }
    TemplateSave status;
    {
        // The inner block ends the busy display before a message is shown, so the message does not
        // wait behind it.
        BusyScope busy(window_->formsInUse().get<TForm58>());
        const auto sc = ProgramState::current().sc.snapshot();
        status = SaveTemplate(database.CON_4, TemplateTableOf(TemplateKind::Encashment), TemplateKind::Encashment,
                              templateValues(), sc->TR, sc->FL);
        if (status == TemplateSave::Saved) {
            // Also empties the card: it selects the blank entry and runs Fill_EncashTemplate. The
            // values to save must therefore be taken before this call, as the argument above does.
            LoadEncashTemplates();
            // Needed when the list could not be read again, because the reload then returns before
            // it clears the name.
            Edit13->clear();
        }
    }
    if (status == TemplateSave::Saved) platform::ShowInfo(MessageOf(status));
    else if (status != TemplateSave::NoConnection) platform::ShowError(MessageOf(status));
}

// Refreshes the template box when the card opens, without blocking the window. It differs from
// LoadEncashTemplates in leaving the inputs alone, since the investor may already be typing when
// the answer comes.
void EncashmentCard::readEncashTemplates() {
    const QString login = ProgramState::current().Investor.snapshot()->login;
    db::Database* db = &window_->databaseInUse();
    templatesRead_->setDatabase(db);
    templatesRead_->start<std::optional<TTemplateList>>(
        [db, login]() -> std::optional<TTemplateList> {
            try {
                // Runs off the window thread and so opens its own connection instead of using
                // CON_4.
                return LoadTemplateList(db->NewConnection(), TemplateTableOf(TemplateKind::Encashment),
                                        TemplateKind::Encashment, login);
            } catch (const std::exception&) {
                return std::nullopt;  // the box keeps what it showed
            }
        },
        [this](std::optional<TTemplateList>& list) {
            if (!list) return;
            // The box only: what the investor chose or typed meanwhile stays.
            {
                const QSignalBlocker b(ComboBox8);
                // Entry 0 is the blank one, so only an index above 0 is a template the investor
                // chose.
                const QString chosen = ComboBox8->currentIndex() > 0 ? ComboBox8->currentText() : QString();
                ComboBox8->clear();
                ComboBox8->addItem(QString());
                for (const RTemplate& t : *list) ComboBox8->addItem(t.name);
                const int at = chosen.isEmpty() ? -1 : ComboBox8->findText(chosen);
                // A chosen name found at 2 is selected again at 2. A name not found gives -1,
                // which max raises to 0, the blank entry; the same happens when nothing was
                // chosen. An empty list leaves the box without any selection.
                ComboBox8->setCurrentIndex(list->isEmpty() ? -1 : std::max(at, 0));
            }
            // Kept in step with the box: because of the blank entry, the template at position i of
            // this table is box entry i + 1. Whoever refills one has to refill the other.
            window_->EncashTemplateTable = *list;
            Control_1_Encash();
        });
}

// Reads the list again on the window thread, over CON_4, after a template was saved. Here the card
// is meant to start over, so the blank entry is selected and applied.
void EncashmentCard::LoadEncashTemplates() {
    db::Database& database = window_->databaseInUse();
    if (database.CheckConnection() != 1) return;
    TTemplateList list;
    try {
        list = LoadTemplateList(database.CON_4, TemplateTableOf(TemplateKind::Encashment), TemplateKind::Encashment,
                                ProgramState::current().Investor.snapshot()->login);
    } catch (const std::exception&) {
        return;  // the box keeps what it showed
    }
    {
        const QSignalBlocker b(ComboBox8);
        ComboBox8->clear();
        ComboBox8->addItem(QString());
        for (const RTemplate& t : list) ComboBox8->addItem(t.name);
        ComboBox8->setCurrentIndex(-1);
    }
    window_->EncashTemplateTable = list;
    if (!list.isEmpty()) {
        {
            const QSignalBlocker b(ComboBox8);
            ComboBox8->setCurrentIndex(0);
        }
        Fill_EncashTemplate();
    }
    Control_1_Encash();
}

// Applies the entry chosen in ComboBox8. A template goes through applyFill; the blank entry, or
// one without a template behind it, brings the card back to its starting choices.
void EncashmentCard::Fill_EncashTemplate() {
    const auto t = ComboBox8->currentText().isEmpty()
                       ? std::nullopt
                       : TemplateAtBoxIndex(window_->EncashTemplateTable, ComboBox8->currentIndex());
    if (t) {
        applyFill(EncashFillOf(*t, Decipher(ProgramState::current().Investor.snapshot()->BankCurrency)));
        return;
    }
    // Case B: the first encasher and coin, nothing typed, "Only once".
    if (ComboBox5->count() > 0) ComboBox5->setCurrentIndex(0);
    // The signals are blocked and the handler is called by hand, so it also runs when the first
    // coin is already the current one.
    if (ComboBox7->count() > 0) {
        {
            const QSignalBlocker b(ComboBox7);
            ComboBox7->setCurrentIndex(0);
        }
        ComboBox7Change();
    }
    // After the coin, because with the fiat format ticked ComboBox7Change writes a converted
    // amount.
    NumberBox2->setValue(0);
    for (QLineEdit* e : {Edit8, Edit9, Edit10, Edit11, Edit12, Edit13}) e->clear();
    RadioButton3->setChecked(true);
    RadioButton3Click();
}

// Puts a template on the card, in an order that keeps later steps from spoiling earlier ones: the
// fiat part under busy_, then the partner, the coin, the amount, the texts and last the schedule.
// A partner or coin that is no longer listed leaves the present choice as it is.
void EncashmentCard::applyFill(const EncashTemplateFill& f) {
    busy_ = true;
    // Ticked at first in both cases, so the fiat controls are enabled while they are filled; the
    // branch without fiat unticks the box again.
    CheckBox5->setChecked(true);
    CheckBox5Click();
    if (f.fiat) {
        (f.fiatMode == QLatin1String("change") ? RadioButton11 : RadioButton10)->setChecked(true);
        NumberBox4->setValue(f.fiatQuantity.toDouble());
        Label169->setText(f.fiatCurrency);
    } else {
        RadioButton10->setChecked(true);
        RadioButton11->setChecked(false);
        NumberBox4->setValue(0);
        Label169->setText(f.fiatCurrency);
        CheckBox5->setChecked(false);
        CheckBox5Click();
    }
    // Ends before the coin and the amount are set: those must run their handlers, so that
    // decimals, address, fees and checks match the template.
    busy_ = false;
    for (int i = 0; i < ComboBox5->count(); ++i)
        if (ComboBox5->itemText(i) == f.encasherName) ComboBox5->setCurrentIndex(i);
    // The coin and the amount wait for the coins while they are read.
    if (addressesReading_) pendingFill_ = PendingFill{f.coin, f.amount};
    else chooseCoin(f.coin);
    // After the coin, so the stored amount replaces one that ComboBox7Change may have converted
    // from the fiat figure. While the coins are still being read it is shown already and set once
    // more by applyOwnAddresses.
    NumberBox2->setValue(f.amount.toDouble());
    QLineEdit* texts[5] = {Edit8, Edit9, Edit10, Edit11, Edit12};
    for (int i = 0; i < 5; ++i) texts[i]->setText(f.texts[i]);
    // Setting the name runs limitText, which enables the save command.
    Edit13->setText(f.templateName);
    if (!f.repeat) {
        RadioButton3->setChecked(true);
        RadioButton3Click();
    } else {
        RadioButton4->setChecked(true);
        // A repeated order opens the schedule dialog, which can ask for the template's schedule
        // through the callback set in ScheduleEncash. If the dialog ends without a result, the
        // order becomes "Only once".
        RadioButton4Click();
    }
}

} // namespace consumer_account
