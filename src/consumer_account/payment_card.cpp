#include "consumer_account/payment_card.h"
#include "platform/named_waits.h"

#include "consumer_account/consumer_account_window.h"
#include "consumer_account/payment_notice_windows.h"
#include "consumer_account/schedule.h"
#include "consumer_account/schedule_dialog.h"
#include "consumer_account/service_fee.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "funds/partner_deposit_addresses.h"
#include "platform/balance_moves.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "shell/product_hub_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>

#include <qcustomplot.h>

#include <utility>

namespace consumer_account {

namespace {

QString T(const char* s) { return QString::fromLatin1(s); }

Decimal numberOf(const QString& text) {
    try {
        return MyStrToFloat(text.trimmed());
    } catch (...) {
        return {};
    }
}

TTickers cachedTickers() {
    TTickers t;
    for (const TTicker& x : exchange::ExchangeCaches::current().TickerList.snapshot()->Items()) t.Add(x);
    return t;
}

QString general(const Decimal& d) { return FloatToStr(d); }
QString fixed8(const Decimal& d) { return FormatFixed(d, 8); }

const QColor kYellow(255, 213, 0);
const QColor kPanelColour(25, 29, 34);  // 2235673

// The caption's own look: its colour as a style sheet, which the style's
// other rules (the hover look, the disabled grey) build on; white is the
// plain look.
void setCaptionColour(QWidget* caption, const QColor& colour) {
    caption->setStyleSheet(colour == QColor(Qt::white) ? QString() : QStringLiteral("color: %1;").arg(colour.name()));
}

const char* const kFigureHints[6] = {
    "Current balance of selected cryptocrrency on Your account",
    "Reserved balance of selected cryptocrrency on Your account pending for processing",
    "Total fee for withdrawal selected cryptocurrency from Your account",
    "Minimal quantity of selected cryptocurrency allowed to withdrawal",
    "Minimum to withdraw = Fee + Minimal amount",
    "Maximum to withdraw = Balance - Reserved",
};

// Shows the legend on hover, hides it on leaving, toggles it on a click;
// the fee value shows the fee tip while the mouse rests on it.
class HoverFilter : public QObject {
public:
    HoverFilter(QObject* parent, std::function<void(QEvent::Type)> on) : QObject(parent), on_(std::move(on)) {}
protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave || e->type() == QEvent::MouseButtonRelease)
            on_(e->type());
        return false;
    }
private:
    std::function<void(QEvent::Type)> on_;
};

} // namespace

PaymentCard::PaymentCard(TForm94* window, QWidget* card) : QObject(card), w_(window), card_(card) {
    build(card);
    balanceRead_ = new workers::WindowRead(card, {100, QStringLiteral("Form94.TLoadAddressRead.Execute")});
    addressesRead_ = new workers::WindowRead(card, {151, QStringLiteral("Form94.TLoadCurrenciesRead.Execute")});
    followTimer = platform::followWhileShown(card, kFiguresFollowMs, T("FollowTimer"), [this] { followFigures(); });
    // A payment or encashment stored, an order of the Trader card, a
    // withdrawal: the balance they moved is read again at once.
    platform::followBalanceMoves(this, [this](const platform::BalanceMove& move) { followMove(move); });
    card->installEventFilter(this);
    // The payment templates: worker 46 hands the list to the "Template" box,
    // the window picks the template of a box position for the fill. The
    // list's answer fills the box only: the template chosen stays chosen
    // while it is listed (the blank entry otherwise), and nothing the
    // investor chose or typed on the card changes; only his choice of an
    // entry fills the card.
    w_->paymentTemplateHooks.loaded = [this](const TTemplateList& list) {
        {
            const QSignalBlocker b(ComboBox3);
            const QString chosen = ComboBox3->currentIndex() > 0 ? ComboBox3->currentText() : QString();
            ComboBox3->clear();
            ComboBox3->addItem(QString());
            for (const RTemplate& t : list) ComboBox3->addItem(t.name);
            const int at = chosen.isEmpty() ? -1 : ComboBox3->findText(chosen);
            ComboBox3->setCurrentIndex(list.isEmpty() ? -1 : std::max(at, 0));
        }
        Control_1();
    };
    w_->paymentTemplateHooks.fill = [this](const std::optional<RTemplate>& t) {
        if (!t) {
            clearTemplateFill();
            Control_1();
            return;
        }
        applyTemplate(CardFillOf(
            PaymentFillOf(*t, Decipher(ProgramState::current().Investor.snapshot()->BankCurrency))));
    };
}


bool PaymentCard::connected() const { return w_->databaseInUse().CheckConnection() == 1; }

void PaymentCard::build(QWidget* card) {
    // The card's content scrolls when the window is made smaller than it
    // needs, rather than drawing one part over another.
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(card);
    scroll->setObjectName(T("ScrollBox1"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(T("Card6Content"));
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    cardLayout->addWidget(scroll);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(4);

    // Destinations.
    static const char* const kLabels[kPaymentKinds] = {"Label6", "Label7", "Label8", "Label9", "Label10", "Label11"};
    static const char* const kImages[kPaymentKinds] = {"Image11", "Image12", "Image13", "Image14", "Image15", "Image16"};
    // Three destinations per row, in columns of equal width.
    auto* kindRows = new QGridLayout;
    kindRows->setHorizontalSpacing(18);
    for (int i = 0; i < kPaymentKinds; ++i) {
        auto* cell = new QHBoxLayout;
        kinds[i] = platform::makeMenuEntry(card, T(kImages[i]), T(kLabels[i]), PaymentKindCaptions()[i], cell);
        cell->addStretch(1);
        kindRows->addLayout(cell, i / 3, i % 3);
        connect(kinds[i].caption, &platform::ClickLabel::clicked, this, [this, i] {
            pendingFill_.reset();  // the investor's own choice
            choosePaymentKind(i);
        });
    }
    kindRows->setColumnStretch(3, 1);
    outer->addLayout(kindRows);

    // Partner and coin.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    Label18 = new QLabel(QStringLiteral("Quillmont partner :"), card);
    Label18->setObjectName(T("Label18"));
    ComboBox1 = new QComboBox(card);
    ComboBox1->setObjectName(T("ComboBox1"));
    ComboBox2 = new QComboBox(card);
    ComboBox2->setObjectName(T("ComboBox2"));
    noticeIcon = platform::makePicture(T("Image27"), QString::fromLatin1(platform::symbol::kInformation), card,
                                       QStringLiteral("Notice"));
    platform::keepPlaceWhenHidden(noticeIcon);
    noticeIcon->hide();
    offlineLine = new QLabel(card);
    offlineLine->setObjectName(T("Label74"));
    setCaptionColour(offlineLine, kYellow);
    auto* coinCaption = new QLabel(QStringLiteral("Cryptocurrency :"), card);
    grid->addWidget(Label18, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(coinCaption, 0, 2);
    grid->addWidget(ComboBox2, 0, 3);
    grid->addWidget(noticeIcon, 0, 4);
    grid->addWidget(offlineLine, 0, 5);

    // Address and tag with their copy, paste and clear pictures.
    const auto addressRow = [&](int row, const char* caption, QLabel*& captionLabel, QLineEdit*& edit,
                                const char* editName, platform::ClickLabel*& copy, platform::IconLabel*& tick,
                                platform::ClickLabel*& paste, platform::ClickLabel*& clear, const char* suffix) {
        captionLabel = new QLabel(T(caption), card);
        edit = new QLineEdit(card);
        edit->setObjectName(T(editName));
        edit->setReadOnly(true);
        copy = platform::makePicture(T("ImageCopy") + T(suffix), QString::fromLatin1(platform::symbol::kCopy), card,
                                     QStringLiteral("Copy"));
        tick = new platform::IconLabel(T("ImageTick") + T(suffix), {}, card);
        tick->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 18);
        tick->hide();
        paste = platform::makePicture(T("ImagePaste") + T(suffix), QStringLiteral("Paste"), card, QStringLiteral("Paste"));
        clear = platform::makePicture(T("ImageClear") + T(suffix), QString::fromLatin1(platform::symbol::kClear), card,
                                      QStringLiteral("Clear"));
        auto* line = new QHBoxLayout;
        line->addWidget(edit, 1);
        for (QWidget* x : {static_cast<QWidget*>(copy), static_cast<QWidget*>(tick), static_cast<QWidget*>(paste),
                           static_cast<QWidget*>(clear)})
            line->addWidget(x);
        // The row keeps its place while a coin without a tag (or a bank
        // currency, without an address) hides it: nothing below moves when
        // another coin is chosen.
        for (QWidget* x : {static_cast<QWidget*>(captionLabel), static_cast<QWidget*>(edit), static_cast<QWidget*>(copy),
                           static_cast<QWidget*>(tick), static_cast<QWidget*>(paste), static_cast<QWidget*>(clear)})
            platform::keepPlaceWhenHidden(x);
        grid->addWidget(captionLabel, row, 0);
        grid->addLayout(line, row, 1, 1, 5);
        QLineEdit* e = edit;
        platform::IconLabel* t = tick;
        connect(copy, &platform::ClickLabel::clicked, this, [e, t] {
            QApplication::clipboard()->setText(e->text());
            t->show();
        });
        connect(paste, &platform::ClickLabel::clicked, this, [e] {
            if (!e->isReadOnly()) e->setText(QApplication::clipboard()->text().trimmed());
        });
        connect(clear, &platform::ClickLabel::clicked, this, [e] {
            if (!e->isReadOnly()) e->clear();
        });
    };
    addressRow(1, "Address :", addressCaption, Edit15, "Edit15", copyAddress, addressTick, pasteAddress, clearAddress, "Address");
    addressRow(2, "Tag :", tagCaption, Edit16, "Edit16", copyTag, tagTick, pasteTag, clearTag, "Tag");
    addressesNote = new platform::ReadNote(T("AddressesNote"), QStringLiteral("The deposit addresses"), card);
    setCaptionColour(addressesNote, kYellow);
    platform::keepPlaceWhenHidden(addressesNote);
    grid->addWidget(addressesNote, 3, 0, 1, 6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    outer->addLayout(grid);

    // Figures beside the chart.
    auto* middle = new QHBoxLayout;
    auto* figuresGrid = new QGridLayout;
    figuresGrid->setVerticalSpacing(2);
    static const char* const kCaptions[6] = {"Balance : ", "Reserved : ", "Fee >=", "Min amount : ", "Min : ", "Max : "};
    static const char* const kValueNames[6] = {"Label66", "Label67", "Label68", "Label69", "Label70", "Label71"};
    platform::ClickLabel** captions[6] = {&balanceCaption, &reservedCaption, &feeCaption, &minAmountCaption,
                                          &minCaption, &maxCaption};
    QLabel** values[6] = {&Label66, &Label67, &Label68, &Label69, &Label70, &Label71};
    for (int i = 0; i < 6; ++i) {
        *captions[i] = new platform::ClickLabel(T("LabelCaption") + QString::number(i), T(kCaptions[i]), card);
        *values[i] = new QLabel(QStringLiteral("0.00000000"), card);
        (*values[i])->setObjectName(T(kValueNames[i]));
        figuresGrid->addWidget(*captions[i], i, 0);
        figuresGrid->addWidget(*values[i], i, 1);
        // "Min : " and "Max : " hide while the maximum is below the minimum:
        // every figure keeps its row, so none moves.
        platform::keepPlaceWhenHidden(*captions[i]);
        platform::keepPlaceWhenHidden(*values[i]);
        const QString hint = T(kFigureHints[i]);
        connect(*captions[i], &platform::ClickLabel::clicked, this, [hint] { platform::ShowInfo(hint); });
    }
    feeNote = new QLabel(card);
    feeNote->setObjectName(T("FeeNote"));
    feeNote->setWordWrap(true);
    setCaptionColour(feeNote, kYellow);
    platform::keepPlaceWhenHidden(feeNote);
    feeNote->hide();
    Label68->installEventFilter(new HoverFilter(this, [this](QEvent::Type t) {
        auto* tip = w_->formsInUse().get<TForm105>();
        if (!tip) return;
        if (t == QEvent::Enter) tip->showBeside(QCursor::pos());
        else if (t == QEvent::Leave) tip->close();
    }));
    middle->addLayout(figuresGrid);

    DBChart1 = new QCustomPlot(card);
    DBChart1->setObjectName(T("DBChart1"));
    DBChart1->setMinimumSize(330, 112);
    DBChart1->setBackground(QBrush(platform::darkColor()));
    DBChart1->yAxis->setVisible(false);
    DBChart1->xAxis->setVisible(false);
    DBChart1->axisRect()->setAutoMargins(QCP::msNone);
    static const QColor kBarColours[5] = {QColor(120, 120, 128), QColor(55, 191, 189), QColor(230, 140, 40),
                                          QColor(255, 213, 0), QColor(90, 160, 90)};
    for (int i = 0; i < 5; ++i) {
        bars[i] = new QCPBars(DBChart1->yAxis, DBChart1->xAxis);
        bars[i]->setName(BarCaptions()[i]);
        bars[i]->setWidth(0.7);
        bars[i]->setPen(Qt::NoPen);
        bars[i]->setBrush(kBarColours[i]);
    }
    DBChart1->yAxis->setRange(0.4, 5.6);
    DBChart1->yAxis->setRangeReversed(true);
    {
        // The bars' captions beside them.
        QSharedPointer<QCPAxisTickerText> captionsTicker(new QCPAxisTickerText);
        for (int i = 0; i < 5; ++i) captionsTicker->addTick(i + 1, BarCaptions()[i]);
        DBChart1->yAxis->setTicker(captionsTicker);
        DBChart1->yAxis->setVisible(true);
        DBChart1->yAxis->setBasePen(Qt::NoPen);
        DBChart1->yAxis->setTickPen(Qt::NoPen);
        DBChart1->yAxis->setSubTickPen(Qt::NoPen);
        DBChart1->yAxis->setTickLabelColor(Qt::white);
        DBChart1->yAxis->grid()->setVisible(false);
        DBChart1->axisRect()->setMargins(QMargins(100, 4, 6, 4));
    }
    DBChart1->legend->setVisible(false);
    DBChart1->legend->setBrush(QBrush(platform::darkColor()));
    DBChart1->legend->setTextColor(Qt::white);
    chartLegend = nullptr;
    DBChart1->installEventFilter(new HoverFilter(this, [this](QEvent::Type t) {
        if (t == QEvent::Enter) DBChart1->legend->setVisible(true);
        else if (t == QEvent::Leave) DBChart1->legend->setVisible(false);
        else DBChart1->legend->setVisible(!DBChart1->legend->visible());
        DBChart1->replot();
    }));
    // The chart shows only while something remains; its place is kept, so
    // the rows below never move when a coin with a balance is chosen.
    platform::keepPlaceWhenHidden(DBChart1);
    DBChart1->hide();
    middle->addWidget(DBChart1, 1);
    outer->addLayout(middle);
    // What the figures lack, across the card under them: every sentence of
    // it readable however many reads failed.
    outer->addWidget(feeNote);

    // Amount.
    Panel4 = new QFrame(card);
    Panel4->setObjectName(T("Panel4"));
    Panel4->setAutoFillBackground(true);
    {
        QPalette p = Panel4->palette();
        p.setColor(QPalette::Window, kPanelColour);
        Panel4->setPalette(p);
    }
    auto* amountRow = new QHBoxLayout(Panel4);
    amountRow->addWidget(new QLabel(QStringLiteral("Amount :"), Panel4));
    NumberBox1 = new QLineEdit(QStringLiteral("0"), Panel4);
    NumberBox1->setObjectName(T("NumberBox1"));
    amountDecimals_ = new QRegularExpressionValidator(QRegularExpression(T("[0-9]*([.,][0-9]{0,8})?")), NumberBox1);
    NumberBox1->setValidator(amountDecimals_);
    amountRow->addWidget(NumberBox1, 1);
    warningIcon = platform::makeWarningIcon(T("Image19"), Panel4, QStringLiteral("Can not continue"));
    amountRow->addWidget(warningIcon);
    unconfirmed = platform::makeWarningIcon(T("Image20"), Panel4, QStringLiteral("Check I CONFIRM AMOUNT checkbox to continiue"),
                                            QString::fromLatin1(platform::symbol::kInformation));
    amountRow->addWidget(unconfirmed);
    outer->addWidget(Panel4);
    connect(NumberBox1, &QLineEdit::textEdited, this, [this] { NumberBox1Change(); });
    connect(warningIcon, &platform::ClickLabel::clicked, this, [this] {
        if (auto* f = w_->formsInUse().get<TForm104>()) {
            f->ClearReasons();
            for (const QString& m : lastCheck_.messages) f->AddReason(m);
            platform::ExecModal(f);
        }
    });
    connect(unconfirmed, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("Check I CONFIRM AMOUNT checkbox to continiue")); });

    // Fiat format.
    auto* fiatRow = new QHBoxLayout;
    fiatSlide = platform::makePicture(T("Image94"), QString::fromLatin1(platform::symbol::kNext), card,
                                      QStringLiteral("Fiat format"));
    fiatRow->addWidget(fiatSlide);
    fiatPanel = new QFrame(card);
    fiatPanel->setObjectName(T("Panel41"));
    auto* fp = new QHBoxLayout(fiatPanel);
    fp->setContentsMargins(0, 0, 0, 0);
    CheckBox4 = new QCheckBox(QStringLiteral("Activate fiat format"), fiatPanel);
    CheckBox4->setObjectName(T("CheckBox4"));
    NumberBox3 = new QLineEdit(QStringLiteral("0"), fiatPanel);
    NumberBox3->setObjectName(T("NumberBox3"));
    NumberBox3->setValidator(new QRegularExpressionValidator(QRegularExpression(T("[0-9]*([.,][0-9]{0,2})?")), NumberBox3));
    Label165 = new QLabel(QStringLiteral("EUR"), fiatPanel);
    Label165->setObjectName(T("Label165"));
    UpDown2Up = platform::makePicture(T("UpDown2Up"), QString::fromLatin1(platform::symbol::kPrevious), fiatPanel, QStringLiteral("EUR / USD"));
    UpDown2Down = platform::makePicture(T("UpDown2Down"), QString::fromLatin1(platform::symbol::kNext), fiatPanel, QStringLiteral("EUR / USD"));
    RadioButton8 = new QRadioButton(QStringLiteral("Calc"), fiatPanel);
    RadioButton8->setObjectName(T("RadioButton8"));
    RadioButton9 = new QRadioButton(QStringLiteral("Change"), fiatPanel);
    RadioButton9->setObjectName(T("RadioButton9"));
    fiatInfo = platform::makePicture(T("Image95"), QString::fromLatin1(platform::symbol::kInformation), fiatPanel,
                                     QStringLiteral("Notice"));
    for (QWidget* x : {static_cast<QWidget*>(CheckBox4), static_cast<QWidget*>(NumberBox3),
                       static_cast<QWidget*>(Label165), static_cast<QWidget*>(UpDown2Up),
                       static_cast<QWidget*>(UpDown2Down), static_cast<QWidget*>(RadioButton8),
                       static_cast<QWidget*>(RadioButton9), static_cast<QWidget*>(fiatInfo)})
        fp->addWidget(x);
    fp->addStretch(1);
    fiatRow->addWidget(fiatPanel, 1);
    outer->addLayout(fiatRow);
    fiatPanel->hide();
    connect(fiatSlide, &platform::ClickLabel::clicked, this, [this] { fiatPanel->setVisible(!fiatPanel->isVisible()); });
    connect(CheckBox4, &QCheckBox::clicked, this, [this] { CheckBox4Click(); });
    connect(NumberBox3, &QLineEdit::textEdited, this, [this] { NumberBox3Change(); });
    connect(UpDown2Up, &platform::ClickLabel::clicked, this, [this] { UpDown2Changing(); });
    connect(UpDown2Down, &platform::ClickLabel::clicked, this, [this] { UpDown2Changing(); });
    connect(fiatInfo, &platform::ClickLabel::clicked, this, [this] {
        if (auto* f = w_->formsInUse().get<TForm156>()) platform::ExecModal(f);
    });
    connect(noticeIcon, &platform::ClickLabel::clicked, this, [this] {
        if (auto* f = w_->formsInUse().get<TForm106>()) platform::ExecModal(f);
    });

    // The five texts.
    static const char* const kTextCaptions[5] = {"Variable symbol", "Constant symbol", "Specific symbol",
                                                  "Message to recipient", "Payer's reference"};
    auto* textsGrid = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        textCaptions[i] = new QLabel(T(kTextCaptions[i]), card);
        texts[i] = new QLineEdit(card);
        texts[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        const int row = i < 3 ? 0 : 2, column = i < 3 ? i : i - 3;
        textsGrid->addWidget(textCaptions[i], row, column);
        textsGrid->addWidget(texts[i], row + 1, column);
        QLineEdit* e = texts[i];
        connect(e, &QLineEdit::textChanged, this, [this, e] { textChanged(e); });
    }
    outer->addLayout(textsGrid);

    // Template, schedule, confirmation and commands.
    auto* templateRow = new QHBoxLayout;
    templateCaption = new QLabel(QStringLiteral("Template"), card);
    ComboBox3 = new QComboBox(card);
    ComboBox3->setObjectName(T("ComboBox3"));
    templateNameCaption = new QLabel(QStringLiteral("Template name"), card);
    Edit6 = new QLineEdit(card);
    Edit6->setObjectName(T("Edit6"));
    templateRow->addWidget(templateCaption);
    templateRow->addWidget(ComboBox3, 1);
    templateRow->addWidget(templateNameCaption);
    templateRow->addWidget(Edit6, 1);
    saveTemplate = platform::makeMenuEntry(card, T("Image28"), T("Label20"), QStringLiteral("Save as template"), templateRow);
    saveTemplate.setEnabled(false);
    outer->addLayout(templateRow);
    connect(Edit6, &QLineEdit::textChanged, this, [this] { textChanged(Edit6); });
    connect(ComboBox3, qOverload<int>(&QComboBox::activated), this, [this](int index) { w_->Fill_Template(index); });
    // The commands' captions log; their pictures run them without a log line.
    connect(saveTemplate.caption, &platform::ClickLabel::clicked, this, [this] {
        // A command: the template stored (the box lists it again off the window thread).
        const platform::NamedWait wait(platform::WaitFor::Command);
        platform::logFromCaption(saveTemplate.caption, QStringLiteral("Consumer account - New payment - Save template command"));
        w_->Save_Template(templateValues());
    });

    auto* scheduleRow = new QHBoxLayout;
    RadioButton1 = new QRadioButton(card);
    RadioButton1->setObjectName(T("RadioButton1"));
    onlyOnceCaption = new platform::ClickLabel(T("Label14"), QStringLiteral("Only once"), card);
    RadioButton2 = new QRadioButton(card);
    RadioButton2->setObjectName(T("RadioButton2"));
    scheduleRow->addWidget(RadioButton1);
    scheduleRow->addWidget(onlyOnceCaption);
    scheduleRow->addSpacing(16);
    scheduleRow->addWidget(RadioButton2);
    scheduleEntry = platform::makeMenuEntry(card, T("Image29"), T("Label15"), QStringLiteral("Schedule"), scheduleRow);
    scheduleSummary = new QLabel(card);
    scheduleSummary->setObjectName(T("LabelScheduleSummary"));
    // The schedule's line wraps into the two lines the row keeps for it, so
    // it shows whole and the rows below stay where they are.
    scheduleSummary->setWordWrap(true);
    scheduleSummary->setFixedHeight(2 * scheduleSummary->fontMetrics().lineSpacing() + 4);
    scheduleRow->addWidget(scheduleSummary, 1);
    outer->addLayout(scheduleRow);
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(onlyOnceCaption, &platform::ClickLabel::clicked, this, [this] {
        RadioButton1->setChecked(true);
        RadioButton1Click();
    });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connect(scheduleEntry.caption, &platform::ClickLabel::clicked, this, [this] { Schedule(); });

    auto* commandRow = new QHBoxLayout;
    CheckBox2 = new QCheckBox(card);
    CheckBox2->setObjectName(T("CheckBox2"));
    confirmCaption = new platform::ClickLabel(T("Label19"), QStringLiteral("I confirm amount and fees"), card);
    commandRow->addWidget(CheckBox2);
    commandRow->addWidget(confirmCaption);
    commandRow->addStretch(1);
    signNow = platform::makeMenuEntry(card, T("Image21"), T("Label12"), QStringLiteral("Sign now"), commandRow);
    addForSignature = platform::makeMenuEntry(card, T("Image23"), T("Label16"), QStringLiteral("Add for signature"), commandRow);
    outer->addLayout(commandRow);
    outer->addStretch(1);
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    connect(confirmCaption, &platform::ClickLabel::clicked, this, [this] {
        CheckBox2->setChecked(!CheckBox2->isChecked());
        CheckBox2Click();
    });
    // Neither command acts on a balance the card does not know.
    connect(signNow.caption, &platform::ClickLabel::clicked, this, [this] {
        // Commands: the code mailed and the code window opened; the order stored.
        const platform::NamedWait wait(platform::WaitFor::Command);
        if (!SendAllowed(balanceState_, RadioButton2->isChecked())) return;
        platform::logFromCaption(signNow.caption, QStringLiteral("Consumer account - New payment - Sign now command"));
        if (connected()) w_->Sign1();
    });
    connect(addForSignature.caption, &platform::ClickLabel::clicked, this, [this] {
        const platform::NamedWait wait(platform::WaitFor::Command);
        if (!SendAllowed(balanceState_, RadioButton2->isChecked())) return;
        platform::logFromCaption(addForSignature.caption, QStringLiteral("Consumer account - New payment - Add for signature command"));
        if (connected()) w_->Add_To_Signature();
    });
    // The investor's own choices: a template's coin waiting for the coins is dropped.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this] {
        pendingFill_.reset();
        ComboBox1Change();
    });
    connect(ComboBox2, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox2Change(); });
    for (const auto& pair : {std::pair{RadioButton1, RadioButton2}, std::pair{RadioButton8, RadioButton9}}) {
        auto* group = new QButtonGroup(card);
        group->addButton(pair.first);
        group->addButton(pair.second);
    }
    for (auto* b : {RadioButton8, RadioButton9}) b->setChecked(b == RadioButton8);
    RadioButton1->setChecked(true);
    for (auto* m : {&signNow, &addForSignature}) {
        m->caption->hide();
        m->image->hide();
    }
    applyKindLook();
}

// ---- Amounts ----------------------------------------------------------------------------------

Decimal PaymentCard::amount() const { return numberOf(NumberBox1->text()); }
Decimal PaymentCard::fiatAmount() const { return numberOf(NumberBox3->text()); }
QString PaymentCard::coin() const { return ComboBox2->currentText(); }

void PaymentCard::setAmount(const Decimal& value) {
    const int decimals = AmountDecimals(coin());
    NumberBox1->setText(value.isZero() ? QStringLiteral("0") : MyFloatToStr(RoundTo(value, -decimals)));
    figures_.amount = numberOf(NumberBox1->text());
}

void PaymentCard::redrawBars() {
    const QList<double> v = BarValues(figures_);
    w_->S1 = figures_.serviceFee;
    w_->S2 = figures_.blockchainFee;
    w_->S3 = figures_.amount;
    w_->S5 = figures_.reserved;
    for (int i = 0; i < 5; ++i) bars[i]->setData(QVector<double>{double(i + 1)}, QVector<double>{std::max(0.0, v[i])});
    double top = 0;
    for (double x : v) top = std::max(top, x);
    DBChart1->xAxis->setRange(0, top > 0 ? top * 1.05 : 1);
    DBChart1->setVisible(figures_.remainder() > Decimal());
    DBChart1->replot();
}

// ---- Opening and destinations -------------------------------------------------------------------

void PaymentCard::NewPaymentFormat() {
    filling_ = true;
    ComboBox2->clear();
    w_->Address.clear();
    CheckBox2->setChecked(false);
    for (auto* m : {&signNow, &addForSignature}) {
        m->caption->hide();
        m->image->hide();
    }
    w_->PaymentIndex = Partner;
    applyKindLook();
    for (QLineEdit* e : texts) e->clear();
    setTextsVisible(true);
    RadioButton2->setEnabled(true);
    setTemplateControlsVisible(true);
    RadioButton1->setChecked(true);
    RadioButton1Click();
    figures_ = PaymentFigures();
    // Nothing of an earlier showing's balance read is waited for.
    balanceRead_->drop();
    balanceState_ = BalanceState::Known;
    balanceLost_ = capPending_ = false;
    pendingFill_.reset();
    LoadPartners();
    {
        // No template of an earlier showing is chosen; the list is read anew.
        const QSignalBlocker b(ComboBox3);
        ComboBox3->setCurrentIndex(ComboBox3->count() > 0 ? 0 : -1);
    }
    w_->LoadTemplates();
    NumberBox1->setText(QStringLiteral("0"));
    NumberBox3->setText(QStringLiteral("0"));
    figures_.amount = Decimal();
    redrawBars();
    Edit6->clear();
    RadioButton8->setChecked(true);
    CheckBox4->setChecked(false);
    Label165->setText(Decipher(ProgramState::current().Investor.snapshot()->BankCurrency).toUpper());
    if (Label165->text().isEmpty()) Label165->setText(QStringLiteral("EUR"));
    CheckBox4Click();
    fiatPanel->hide();
    filling_ = false;
}

void PaymentCard::LoadPartners() {
    if (!connected()) return;
    const auto links = ProgramState::current().PartnerList.snapshot();
    if (links->isEmpty()) {
        ComboBox1->setEnabled(false);
    } else {
        ComboBox1->setEnabled(true);
    }
    ComboBox1->clear();
    w_->IndexTable.clear();
    for (const RPartner1& link : *links) {
        RPartner94 p;
        p.id = link.id;
        p.name = Decipher(link.caption);
        p.ReferalCode = link.partner_referal_code;
        w_->IndexTable.append(p);
        ComboBox1->addItem(p.name);
    }
    w_->Card1->setEnabled(true);
    if (ComboBox1->count() > 0) {
        ComboBox1->setCurrentIndex(0);
        ComboBox1Change();
    } else if (w_->PaymentIndex == Partner) {
        w_->Card1->setEnabled(false);
        platform::ShowInfo(QStringLiteral("You have no Quillmont partners. Controls disabled"));
    }
}

void PaymentCard::applyKindLook() {
    for (int i = 0; i < kPaymentKinds; ++i) setCaptionColour(kinds[i].caption, i == w_->PaymentIndex ? kYellow : Qt::white);
    const bool partner = w_->PaymentIndex == Partner, external = w_->PaymentIndex == External;
    Label18->setVisible(partner);
    ComboBox1->setVisible(partner);
    Edit15->setReadOnly(!external);
    Edit16->setReadOnly(!external);
    for (auto* x : {pasteAddress, clearAddress}) x->setVisible(external);
    for (auto* x : {pasteTag, clearTag}) x->setVisible(external);
}

void PaymentCard::setTextsVisible(bool on) {
    for (int i = 0; i < 5; ++i) {
        texts[i]->setVisible(on);
        textCaptions[i]->setVisible(on);
    }
}

void PaymentCard::setTemplateControlsVisible(bool on) {
    for (QWidget* x : {static_cast<QWidget*>(templateCaption), static_cast<QWidget*>(ComboBox3),
                       static_cast<QWidget*>(templateNameCaption), static_cast<QWidget*>(Edit6),
                       static_cast<QWidget*>(saveTemplate.caption), static_cast<QWidget*>(saveTemplate.image)})
        x->setVisible(on);
}

void PaymentCard::choosePaymentKind(int kind) {
    w_->PaymentIndex = kind;
    PaymentChange();
}

void PaymentCard::PaymentChange() {
    RadioButton1->setChecked(true);
    RadioButton1Click();
    const int kind = w_->PaymentIndex;
    if (kind >= SwapBalance) {
        const KindCheck check = CheckKind(kind, *ProgramState::current().Investor.snapshot(),
                                          Encipher(QStringLiteral("true")));
        if (!check.allowed) {
            w_->PaymentIndex = Partner;
            PaymentChange();
            if (!check.message.isEmpty()) platform::ShowInfo(check.message);
            return;
        }
    }
    applyKindLook();
    for (QLineEdit* e : texts) e->clear();
    if (kind == Partner) {
        setTextsVisible(true);
        RadioButton2->setEnabled(true);
        setTemplateControlsVisible(true);
        platform::RunEvents();
    } else if (kind == External) {
        Edit15->clear();
        Edit16->clear();
        Edit15->setFocus();
        setTextsVisible(false);
        RadioButton2->setEnabled(true);
        setTemplateControlsVisible(true);
    } else {
        Edit15->clear();
        Edit16->clear();
        Edit15->setFocus();
        setTextsVisible(false);
        RadioButton1->setChecked(true);
        RadioButton1Click();
        RadioButton2->setEnabled(false);
        scheduleEntry.setEnabled(false);
        setTemplateControlsVisible(false);
    }
    LoadCurrencies();
}

void PaymentCard::ComboBox1Change() {
    if (connected()) LoadCurrencies();
}

namespace {

// What a destination's address read answers, off the window thread.
struct DestinationAddresses {
    int kind = 0;
    QString partnerCode;  // the partner asked for (kind Partner)
    bool read = false;    // false: the addresses could not be read
    TAddresses addresses;
};

} // namespace

void PaymentCard::LoadCurrencies() {
    if (!connected()) return;
    // Every coin list is a new showing of the destination's addresses: an
    // answer read for the destination shown before is dropped.
    addressesNote->reset();
    addressesRead_->drop();
    addressesReading_ = addressesLost_ = false;
    if (ComboBox1->currentText().isEmpty()) {
        Control_1();
        return;
    }
    const int kind = w_->PaymentIndex;
    ComboBox2->clear();
    w_->Address.clear();
    if (kind == External) {
        TQuillmontApi api;
        for (const QString& c : ExternalCoins(addressFilter(api))) ComboBox2->addItem(c);
        coinsListed();
        return;
    }
    // The destination's deposit addresses are read off the window thread:
    // until they answer no coin is listed and nothing can be paid (the
    // checks wait for them); the partner or kind chosen meanwhile stays.
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const int i = ComboBox1->currentIndex();
    const QString code = kind == Partner && i >= 0 && i < w_->IndexTable.size() ? w_->IndexTable[i].ReferalCode : QString();
    QString ak, sk;
    switch (kind) {
    case SwapBalance: ak = investor->AK_SB_ReadTrade; sk = investor->SC_SB_ReadTrade; break;
    case DepositDistribution: ak = investor->AK_DD_ReadTrade; sk = investor->SC_DD_ReadTrade; break;
    case SafeBox: ak = investor->AK_SF_ReadTrade; sk = investor->SC_SF_ReadTrade; break;
    default: ak = investor->AK_FT_ReadTrade; sk = investor->SC_FT_ReadTrade; break;
    }
    const QString prefix = investor->prefix, investors = state.DB.Investors;
    db::Database* database = &w_->databaseInUse();
    addressesReading_ = true;
    LoadAddress();  // no coin: nothing of the one shown before
    addressesRead_->setDatabase(database);
    addressesRead_->start<DestinationAddresses>(
        [kind, code, prefix, ak, sk, investors, database] {
            DestinationAddresses answer;
            answer.kind = kind;
            answer.partnerCode = code;
            TQuillmontApi api;
            // An address list that could not be read is no destination
            // without addresses: no coin is listed, the note says why and
            // nothing is paid.
            try {
                if (kind == Partner) {
                    const db::ConnectionPtr c = database->NewConnection();
                    if (c) {
                        const funds::PartnerDeposit deposit = funds::PartnerDepositAddresses(c, investors, code, api);
                        answer.read = !deposit.found || deposit.ok;
                        answer.addresses = deposit.addresses;
                    }
                } else {
                    answer.read = true;
                    const ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sk);
                    if (!pair.isEmpty()) {
                        answer.addresses = api.GetAddresses(pair.key, pair.secret);
                        answer.read = api.lastStatus() == exchange::CallStatus::Ok;
                    }
                }
            } catch (const db::DbError&) {
                answer.read = false;  // the partner's row could not be read
            }
            if (!answer.read) answer.addresses = TAddresses{};
            return answer;
        },
        [this](DestinationAddresses& answer) {
            const int shownKind = w_->PaymentIndex;
            const int p = ComboBox1->currentIndex();
            const QString shownCode =
                shownKind == Partner && p >= 0 && p < w_->IndexTable.size() ? w_->IndexTable[p].ReferalCode : QString();
            if (answer.kind != shownKind || answer.partnerCode != shownCode) return;
            addressesReading_ = false;
            addressesNote->readEnded(answer.read);
            TQuillmontApi api;
            w_->Address = TargetAddresses(answer.addresses, addressFilter(api));
            ComboBox2->clear();
            for (const RAddress94& a : w_->Address) ComboBox2->addItem(a.Currency);
            coinsListed();
        });
    Control_1();
}

AddressFilter PaymentCard::addressFilter(const TQuillmontApi& api) const {
    const auto sc = ProgramState::current().sc.snapshot();
    AddressFilter filter;
    filter.withdrawable = *exchange::ExchangeCaches::current().CurrencyListWithdrawable.snapshot();
    filter.addressMarkers = {sc->BT, sc->RX};
    filter.rules = [&api](const TCurrency& c) { return api.WithdrawalControlLite(c); };
    return filter;
}

void PaymentCard::coinsListed() {
    if (ComboBox2->count() > 0) {
        ComboBox2->setCurrentIndex(0);
        ComboBox2Change();
    } else {
        LoadAddress();
    }
    // A template chosen while the coins were read gets its coin and amount now.
    if (pendingFill_) finishTemplate();
    Control_1();
}

// ---- Coin and figures --------------------------------------------------------------------------------

void PaymentCard::ComboBox2Change() {
    if (ComboBox2->currentText().isEmpty() || !connected()) return;
    if (CheckBox4->isChecked()) fiatToAmount(false);
    amountDecimals_->setRegularExpression(
        QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]{0,%1})?").arg(AmountDecimals(coin()))));
    LoadAddress();
    if (w_->PaymentIndex == External) {
        Edit15->clear();
        Edit16->clear();
    }
    Control_1();
}

void PaymentCard::LoadAddress() {
    const int kind = w_->PaymentIndex;
    const QString c = coin();
    const bool fiatCoin = c.toUpper() == QLatin1String("EUR") || c.toUpper() == QLatin1String("USD");
    if (kind != External) {
        addressTick->hide();
        const int i = ComboBox2->currentIndex();
        const RAddress94 a = i >= 0 && i < w_->Address.size() ? w_->Address[i] : RAddress94{};
        Edit15->setText(a.Address);
        const bool tagged = !a.Tag.isEmpty();
        for (QWidget* x : {static_cast<QWidget*>(Edit16), static_cast<QWidget*>(tagCaption),
                           static_cast<QWidget*>(copyTag), static_cast<QWidget*>(pasteTag),
                           static_cast<QWidget*>(clearTag)})
            x->setVisible(tagged);
        Edit16->setText(a.Tag);
        tagTick->hide();
        Edit15->setVisible(!fiatCoin);
        addressCaption->setVisible(!fiatCoin);
    } else {
        for (QWidget* x : {static_cast<QWidget*>(Edit16), static_cast<QWidget*>(tagCaption),
                           static_cast<QWidget*>(copyTag), static_cast<QWidget*>(pasteTag),
                           static_cast<QWidget*>(clearTag)})
            x->setVisible(true);
    }
    figures_.balance = figures_.blockchainFee = figures_.serviceFee = figures_.reserved = Decimal();
    minimum_ = maximum_ = Decimal();
    blockchainFee_.reset();
    feeComputed_ = true;
    minTradeSizeMissing_ = false;
    for (QLabel* l : {Label68, Label69, Label70}) l->setText(QStringLiteral("0.00000000"));
    // A new choice: nothing of the balance read for an earlier one shows.
    for (QLabel* l : {Label66, Label67, Label71}) platform::clearFigure(l);
    offline_.clear();
    noticeIcon->hide();
    if (!c.isEmpty()) {
        // The balance and the reserved balance on their way first (shown as
        // not read until they answer); the figures of the shared reads at once.
        readBalance(c);
        showFees();
    } else {
        // No coin: no balance to wait for, nothing to send.
        balanceRead_->drop();
        balanceState_ = BalanceState::Known;
        balanceLost_ = false;
    }
    showBalance();
    showFeeNote();
    redrawBars();
}

void PaymentCard::showFees() {
    ProgramState& state = ProgramState::current();
    // The states first: a pass replaces its list before its state, so the
    // lists read after them are never older than the states say.
    readsSeen_ = FigureReadsOf(exchange::ExchangeCaches::current());
    const TCurrency record = exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(coin().toUpper());
    // A blockchain fee the currencies' answer lacked is no fee of 0: the
    // figures built on it show nothing and nothing can be paid.
    blockchainFee_ = record.TxFee;
    figures_.blockchainFee = record.TxFee.value_or(Decimal());
    w_->Fee_Glob = figures_.blockchainFee;
    const NoticeView notice = NoticeOf(record.Notice, state.sc.snapshot()->BT);
    if (notice.visible)
        if (auto* f = w_->formsInUse().get<TForm106>()) f->Label2->setText(notice.text);
    noticeIcon->setVisible(notice.visible);
    offline_ = notice.offline;
    computeFee();
    Label69->setText(blockchainFee_ ? general(figures_.minAmount()) : QString());
    minimum_ = figures_.minimum();
    Label70->setText(blockchainFee_ ? general(minimum_) : QString());
}

PaymentCard::FeesShown PaymentCard::feesShown() const {
    return {blockchainFee_, figures_.serviceFee, feeComputed_, minimum_, offline_};
}

QStringList PaymentCard::figuresRefusals() const {
    return FiguresRefusals(exchange::ExchangeCaches::current(), coin(),
                           Decipher(ProgramState::current().Options.snapshot()->FeeCurrency), CheckBox4->isChecked());
}

bool PaymentCard::followSharedReads() {
    const QString c = coin().toUpper();
    if (c.isEmpty() || !connected()) return false;
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    // An amount converted at prices not current is converted again once
    // their read answers.
    const bool reconvert = fiatHeld_ && CheckBox4->isChecked() && !caches.TickersState.get().failing();
    const TCurrency record = caches.CurrencyList.snapshot()->GetCurrency(c);
    // Nothing new since the figures were worked out: no pass answered or
    // failed, and they met nothing not read.
    if (!reconvert && FigureReadsOf(caches) == readsSeen_ && record.TxFee == blockchainFee_ && feeComputed_ &&
        !minTradeSizeMissing_ && NoticeOf(record.Notice, ProgramState::current().sc.snapshot()->BT).offline == offline_)
        return false;
    const FeesShown shown = feesShown();
    const Decimal amountShown = amount();
    if (reconvert) fiatToAmount(true);
    showFees();
    showBalance();
    const bool changed = shown != feesShown() || amountShown != amount();
    if (changed) {
        // The fees the investor confirmed are no longer the fees shown.
        CheckBox2->setChecked(false);
        applyConfirmation();
    }
    redrawBars();
    return changed;
}

void PaymentCard::markFigures() {
    const QString c = coin();
    const bool currencies = !exchange::ExchangeCaches::current().CurrenciesState.get().failing();
    // "Min amount" is of the blockchain fee alone; "Fee >=" and "Min" hold
    // the service fee too.
    platform::showFigure(Label69, c, Label69->text(), currencies);
    for (QLabel* figure : {Label68, Label70}) platform::showFigure(figure, c, figure->text(), notCurrent_.isEmpty());
}

QString PaymentCard::refusalAtTake(const FeesShown& atCommand) {
    Control_1();
    if (!notCurrent_.isEmpty()) return notCurrent_.join(QLatin1Char('\n'));
    if (feesShown() != atCommand) return kFeesChanged;
    return {};
}

void PaymentCard::showFeeNote() {
    feeNote->setText(FeeNoteText(!coin().isEmpty(), blockchainFee_.has_value(), minTradeSizeMissing_, notCurrent_));
    feeNote->setVisible(!feeNote->text().isEmpty());
}

void PaymentCard::readBalance(const QString& coin) {
    balanceState_ = BalanceState::Reading;
    balanceLost_ = false;
    const auto investor = ProgramState::current().Investor.snapshot();
    const QString prefix = investor->prefix, ak = investor->AK_CA_ReadTrade, sc = investor->SC_CA_ReadTrade,
                  login = investor->login, orders = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    db::Database* database = &w_->databaseInUse();
    balanceRead_->setDatabase(database);
    balanceRead_->start<CoinFigures>(
        [prefix, ak, sc, coin, database, orders, login] {
            return ReadCoinFigures(prefix, ak, sc, coin, *database, orders, login);
        },
        [this](CoinFigures& figures) { applyChosen(figures); });
}

void PaymentCard::applyChosen(const CoinFigures& figures) {
    if (!BalanceAnswerApplies(figures.balance.coin, coin())) return;
    // A reserved balance that could not be read shows nothing (the follower
    // reads it again), never a 0 as read.
    if (figures.reserved) figures_.reserved = *figures.reserved;
    showReserved(figures.reserved.has_value());
    applyBalance(figures.balance);
}

void PaymentCard::followFigures() {
    Control_1();
    readFollowed(workers::WindowRead::Start::IfIdle);
}

void PaymentCard::followMove(const platform::BalanceMove& move) {
    const QString c = coin();
    if (c.isEmpty() || !move.touches(ProgramState::current().Investor.snapshot()->AK_CA_ReadTrade, c)) return;
    // The reserved balance moved too: marked until the read answers, whenever that runs.
    platform::markMoved(Label67);
    if (!card_->isVisible()) {
        // Read again when the card shows again.
        balanceLost_ = true;
        return;
    }
    // Shown as not current and read again: until it answers nothing is sent
    // from it and no amount is capped by it.
    readBalance(c);
    showBalance();
    Control_1();
    redrawBars();
}

void PaymentCard::readFollowed(workers::WindowRead::Start how) {
    const QString c = coin();
    // A coin choice's read on its way answers for the coin shown itself.
    if (c.isEmpty() || balanceState_ == BalanceState::Reading) return;
    const auto investor = ProgramState::current().Investor.snapshot();
    const QString prefix = investor->prefix, ak = investor->AK_CA_ReadTrade, sc = investor->SC_CA_ReadTrade,
                  login = investor->login, orders = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    db::Database* database = &w_->databaseInUse();
    balanceRead_->setDatabase(database);
    balanceRead_->start<CoinFigures>(
        [prefix, ak, sc, c, database, orders, login] {
            return ReadCoinFigures(prefix, ak, sc, c, *database, orders, login);
        },
        [this](CoinFigures& figures) { applyFollowed(figures); }, how);
}

void PaymentCard::applyFollowed(const CoinFigures& figures) {
    if (!BalanceAnswerApplies(figures.balance.coin, coin()) || balanceState_ == BalanceState::Reading) return;
    if (figures.reserved) figures_.reserved = *figures.reserved;
    showReserved(figures.reserved.has_value());
    // The amount typed stays; the checks judge it by the figures read now.
    applyBalance(figures.balance);
}

void PaymentCard::showReserved(bool read) {
    platform::showFigure(Label67, coin(), read ? std::optional<QString>(general(figures_.reserved)) : std::nullopt);
}

void PaymentCard::applyBalance(const BalanceAnswer& answer) {
    if (!BalanceAnswerApplies(answer.coin, coin())) return;
    balanceState_ = answer.ok ? BalanceState::Known : BalanceState::Unavailable;
    figures_.balance = answer.balance;
    showBalance();
    // A fiat amount typed while the balance was read is capped now.
    if (capPending_) {
        capPending_ = false;
        const Decimal capped = CappedAmount(amount(), figures_.balance, figures_.reserved);
        if (balanceState_ == BalanceState::Known && capped != amount()) {
            setAmount(capped);
            CheckBox2->setChecked(false);
            applyConfirmation();
            computeFee();
        }
    }
    Control_1();
    redrawBars();
}

// The balance, "Max : " and the yellow line as the balance's state has them:
// empty while the balance is not known.
void PaymentCard::showBalance() {
    const bool known = balanceState_ == BalanceState::Known;
    if (!known) figures_.balance = Decimal();
    maximum_ = known ? figures_.maximum() : Decimal();
    // A balance not known (its read on its way, or failed) keeps what was
    // read for the coin shown, marked as not current; nothing after a choice.
    const QString c = coin();
    platform::showFigure(Label66, c, known ? std::optional<QString>(fixed8(figures_.balance)) : std::nullopt);
    // "Max" is the balance less the fees: none while the blockchain fee is not read.
    platform::showFigure(Label71, c,
                         !known           ? std::optional<QString>()
                         : !blockchainFee_ ? std::optional<QString>(QString())
                         : maximum_ > Decimal() ? std::optional<QString>(general(maximum_))
                                                : std::optional<QString>(QStringLiteral("0.00000000")));
    offlineLine->setText(StatusLine(offline_, balanceState_));
}

bool PaymentCard::eventFilter(QObject* watched, QEvent* event) {
    // The card left while its balance was read drops that read's answer (its
    // window read does); shown again, it reads the balance anew.
    if (watched == card_ && !event->spontaneous()) {
        if (event->type() == QEvent::Hide) {
            if (balanceState_ == BalanceState::Reading) balanceLost_ = true;
            if (addressesReading_) addressesLost_ = true;
        } else if (event->type() == QEvent::Show) {
            // The destination's coins read again (they list the coin and its balance).
            if (addressesLost_) LoadCurrencies();
            else if (balanceLost_ && !coin().isEmpty()) readBalance(coin());
        }
    }
    return QObject::eventFilter(watched, event);
}

void PaymentCard::computeFee() {
    const QString c = coin().toUpper();
    if (c.isEmpty()) return;
    ProgramState& state = ProgramState::current();
    const auto options = state.Options.snapshot();
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    const FeeInputs in = FeeInputsFrom(c, amount(), Decipher(options->FeeCurrency), numberOf(Decipher(options->FT_Withdrawal_Fee)),
                                       numberOf(Decipher(options->BTFee)), *caches.MarketList.snapshot(),
                                       *caches.CurrencyList.snapshot(), cachedTickers());
    const FeeOutcome fee = CalculateFee(in);
    feeComputed_ = fee.computed;
    // A minimum trade size not read is said by the card's note, once.
    minTradeSizeMissing_ = fee.minTradeSizeMissing;
    figures_.serviceFee = fee.fee.SellQuantity;
    w_->Quillmont_fee = figures_.serviceFee;
    Label68->setText(blockchainFee_ ? general(figures_.feeTotal()) : QString());
    if (auto* tip = w_->formsInUse().get<TForm105>())
        tip->setFees(general(figures_.blockchainFee), general(figures_.serviceFee), coin());
    showFeeNote();
}

// ---- Amount, confirmation and fiat format ------------------------------------------------------------

void PaymentCard::NumberBox1Change() {
    CheckBox2->setChecked(false);
    figures_.amount = amount();
    computeFee();
    applyConfirmation();
    Control_1();
    redrawBars();
}

void PaymentCard::applyConfirmation() {
    const bool on = CheckBox2->isChecked();
    unconfirmed->setVisible(!on);
    for (auto* m : {&signNow, &addForSignature}) {
        m->caption->setVisible(on);
        m->image->setVisible(on);
    }
}

void PaymentCard::CheckBox2Click() {
    if (CheckBox2->isChecked() && ProgramState::current().Investor.snapshot()->CA_IsFeePaid == QLatin1String("false")) {
        if (hubLinks().withdrawCAFeeRequest) hubLinks().withdrawCAFeeRequest();
    }
    applyConfirmation();
}

void PaymentCard::CheckBox4Click() {
    const bool on = CheckBox4->isChecked();
    for (QWidget* x : {static_cast<QWidget*>(RadioButton8), static_cast<QWidget*>(RadioButton9),
                       static_cast<QWidget*>(NumberBox3), static_cast<QWidget*>(UpDown2Up),
                       static_cast<QWidget*>(UpDown2Down)})
        x->setEnabled(on);
    NumberBox3->setText(QStringLiteral("0"));
    NumberBox1->setEnabled(!on);
}

Decimal PaymentCard::CALCULATE_Ammount(const QString& Sell_Coin, const QString& Buy_Coin, const Decimal& Fee,
                                       const Decimal& Sell_ammount) const {
    return FiatToCoin(cachedTickers(), Sell_Coin, Buy_Coin, Fee, Sell_ammount);
}

void PaymentCard::fiatToAmount(bool capped) {
    const Decimal btFee = numberOf(Decipher(ProgramState::current().Options.snapshot()->BTFee));
    fiatHeld_ = exchange::ExchangeCaches::current().TickersState.get().failing();
    Decimal value = CALCULATE_Ammount(Label165->text(), coin(), btFee, fiatAmount());
    // The cap needs the balance: one typed while it is read waits for it.
    capPending_ = capped && balanceState_ != BalanceState::Known;
    if (capped && !capPending_) value = CappedAmount(value, figures_.balance, figures_.reserved);
    setAmount(value);
    CheckBox2->setChecked(false);
    applyConfirmation();
    redrawBars();
}

void PaymentCard::NumberBox3Change() {
    if (!CheckBox4->isChecked()) return;
    fiatToAmount(true);
    computeFee();
    Control_1();
}

void PaymentCard::UpDown2Changing() {
    if (!CheckBox4->isChecked()) return;
    Label165->setText(NextFiatCurrency(Label165->text()));
    fiatToAmount(false);
    computeFee();
    Control_1();
}

// ---- Texts -----------------------------------------------------------------------------------------

void PaymentCard::textChanged(QLineEdit* edit) {
    if (TextTooLong(edit->text())) {
        edit->clear();
        platform::ShowError(kTextTooLong);
    }
    if (edit == Edit6) saveTemplate.setEnabled(!Edit6->text().isEmpty());
}

// ---- Once or scheduled ---------------------------------------------------------------------------------

void PaymentCard::RadioButton1Click() {
    if (!RadioButton1->isChecked()) return;
    scheduleEntry.setEnabled(false);
    w_->Scheduler = OneOffSchedule();
    scheduleSummary->clear();
    Control_1();
}

void PaymentCard::RadioButton2Click() {
    if (!RadioButton2->isChecked()) return;
    scheduleEntry.setEnabled(true);
    Control_1();
    Schedule();
}

void PaymentCard::Schedule() {
    auto* dialog = w_->formsInUse().get<TForm95>();
    if (dialog) {
        dialog->record = &w_->Scheduler;
        dialog->coin = [this] { return scheduleCoin(); };
        dialog->templateSchedule = [this]() -> std::optional<RSchedule> {
            if (ComboBox3->currentText().isEmpty()) return std::nullopt;
            const auto t = TemplateAtBoxIndex(w_->TemplateTable, ComboBox3->currentIndex());
            if (!t) return std::nullopt;
            return t->Scheduler;
        };
        dialog->serverToday = []() -> std::optional<QDate> {
            const QDate d = QDate::fromString(Decipher(ProgramState::current().sc.snapshot()->ServerDate),
                                              QStringLiteral("dd.MM.yyyy"));
            if (!d.isValid()) return std::nullopt;
            return d;
        };
        dialog->Run();
    }
    const RSchedule& s = w_->Scheduler;
    if (s.InitilaDate.isEmpty()) {
        // No server date or nothing chosen: the card stays "Only once".
        RadioButton1->setChecked(true);
        RadioButton1Click();
        return;
    }
    scheduleSummary->setText(ScheduleSummary(s, scheduleCoin()));
    Control_1();
}

QString PaymentCard::scheduleCoin() const { return pendingFill_ ? pendingFill_->coin : coin(); }

// ---- Checks --------------------------------------------------------------------------------------------

void PaymentCard::Control_1() {
    followSharedReads();
    // The coins and their fees are the currencies as last read: the note
    // says while that read fails.
    addressesNote->setAside(exchange::CurrenciesWord(exchange::ExchangeCaches::current()));
    // The figures of a read that fails now are shown marked; the fee note
    // says why nothing is paid on them.
    notCurrent_ = figuresRefusals();
    showFeeNote();
    markFigures();
    if (amount() < Decimal()) {
        setAmount(Decimal());
        redrawBars();
    }
    ControlInputs in;
    in.figures = figures_;
    in.figures.amount = amount();
    in.minimum = minimum_;
    in.maximum = maximum_;
    in.offline = offline_;
    in.partnersEmpty = ComboBox1->count() == 0;
    in.currenciesEmpty = ComboBox2->count() == 0;
    in.addressesNotRead = addressesNote->failed();
    in.addressesReading = addressesReading_;
    in.scheduled = RadioButton2->isChecked();
    in.feeUnpaid = ProgramState::current().Investor.snapshot()->CA_IsFeePaid == QLatin1String("false");
    in.feeNotComputed = !feeComputed_ && !coin().isEmpty();
    in.blockchainFeeNotRead = !blockchainFee_ && !coin().isEmpty();
    in.figuresNotCurrent = notCurrent_;
    in.balance = coin().isEmpty() ? BalanceState::Known : balanceState_;
    lastCheck_ = consumer_account::Control_1(in);
    const bool enabled = lastCheck_.commandsEnabled();
    signNow.setEnabled(enabled);
    addForSignature.setEnabled(enabled);
    warningIcon->setVisible(!lastCheck_.messages.isEmpty());
    for (QWidget* x : {static_cast<QWidget*>(minCaption), static_cast<QWidget*>(Label70),
                       static_cast<QWidget*>(maxCaption), static_cast<QWidget*>(Label71)})
        x->setVisible(lastCheck_.minMaxVisible);
}

// ---- Templates and orders --------------------------------------------------------------------------------

void PaymentCard::applyTemplate(const PaymentCardFill& fill) {
    filling_ = true;
    // The fiat format first: on with the template's mode, amount and
    // currency, or reset (bank currency) and switched off again.
    CheckBox4->setChecked(true);
    CheckBox4Click();
    if (fill.fiat) {
        (fill.fiatMode == QLatin1String("change") ? RadioButton9 : RadioButton8)->setChecked(true);
        NumberBox3->setText(MyFloatToStr(fill.fiatAmount));
        Label165->setText(fill.fiatCurrency);
    } else {
        RadioButton8->setChecked(true);
        NumberBox3->setText(QStringLiteral("0"));
        Label165->setText(fill.fiatCurrency);
        CheckBox4->setChecked(false);
        CheckBox4Click();
    }
    w_->PaymentIndex = std::clamp(fill.paymentKind, 0, kPaymentKinds - 1);
    // Every partner listed under the template's partner name is selected in
    // turn: the last of equal names stays selected.
    if (!fill.partnerName.isEmpty())
        for (int i = 0; i < ComboBox1->count(); ++i)
            if (ComboBox1->itemText(i) == fill.partnerName) {
                ComboBox1->setEnabled(true);
                ComboBox1->setCurrentIndex(i);
            }
    // The coin and the stored amount follow once the destination's coins are
    // listed: at once for an external payment, when its addresses answer
    // otherwise (the coins are read off the window thread).
    PaymentChange();  // lists the coins of the destination anew
    pendingFill_ = fill;
    if (!addressesReading_) finishTemplate();
    const bool textsShown = w_->PaymentIndex == Partner;
    for (int i = 0; i < 5; ++i) texts[i]->setText(textsShown ? fill.symbols[i].left(kTextLimit) : QString());
    Edit6->setText(fill.templateName.left(kTextLimit));
    filling_ = false;
    if (fill.repeat && RadioButton2->isEnabled()) {
        // The schedule dialog opens prepared from the template's schedule.
        w_->Scheduler = fill.schedule;
        RadioButton2->setChecked(true);
        RadioButton2Click();
    }
}

void PaymentCard::finishTemplate() {
    const PaymentCardFill fill = *std::exchange(pendingFill_, std::nullopt);
    for (int i = 0; i < ComboBox2->count(); ++i)
        if (ComboBox2->itemText(i) == fill.coin) {
            ComboBox2->setCurrentIndex(i);
            ComboBox2Change();
        }
    // The stored amount, also for a fiat template: the coin change above
    // converted the fiat amount at today's price, the template keeps its own.
    setAmount(fill.amount);
    NumberBox1Change();
    // The schedule names the coin chosen now.
    if (RadioButton2->isChecked() && !w_->Scheduler.InitilaDate.isEmpty())
        scheduleSummary->setText(ScheduleSummary(w_->Scheduler, coin()));
}

PaymentCardFill CardFillOf(const PaymentTemplateFill& f) {
    PaymentCardFill c;
    c.paymentKind = f.paymentIndex;
    c.partnerName = f.partnerName;
    c.coin = f.coin;
    c.amount = f.amount;
    c.fiat = f.fiat;
    c.fiatAmount = f.fiatQuantity;
    c.fiatCurrency = f.fiatCurrency;
    c.fiatMode = f.fiatMode;
    for (int i = 0; i < 5; ++i) c.symbols[i] = f.texts[i];
    c.templateName = f.templateName;
    c.repeat = f.repeat;
    c.schedule = f.schedule;
    return c;
}

void PaymentCard::clearTemplateFill() {
    filling_ = true;
    pendingFill_.reset();
    if (ComboBox1->count() > 0) {
        ComboBox1->setCurrentIndex(0);
        ComboBox1Change();
    }
    if (ComboBox2->count() > 0) {
        ComboBox2->setCurrentIndex(0);
        ComboBox2Change();
    }
    setAmount(Decimal());
    NumberBox1Change();
    for (QLineEdit* e : texts) e->clear();
    Edit6->clear();
    RadioButton1->setChecked(true);
    RadioButton1Click();
    filling_ = false;
}

TemplateValues PaymentCard::templateValues() const {
    TemplateValues v;
    v.loginKey = ProgramState::current().Investor.snapshot()->login;
    v.coin = coin();
    v.amount = amount();
    v.address = Edit15->text();
    v.tag = Edit16->text();
    for (int i = 0; i < 5; ++i) v.texts[i] = texts[i]->text();
    v.partnerName = ComboBox1->currentText();
    const int p = ComboBox1->currentIndex();
    if (p >= 0 && p < w_->IndexTable.size()) v.partnerCode = w_->IndexTable[p].ReferalCode;
    v.name = Edit6->text();
    v.repeat = RadioButton2->isChecked();
    v.schedule = w_->Scheduler;
    v.external = w_->PaymentIndex == External;
    v.paymentIndex = w_->PaymentIndex;
    v.fiat = CheckBox4->isChecked();
    v.fiatQuantity = fiatAmount();
    v.fiatMode = RadioButton8->isChecked() ? QStringLiteral("calc") : RadioButton9->isChecked() ? QStringLiteral("change") : QString();
    v.fiatCurrency = Label165->text();
    return v;
}

std::optional<OrderValues> PaymentCard::takeValues(OrderMode mode) const {
    const int kind = w_->PaymentIndex;
    const int partner = ComboBox1->currentIndex();
    if (coin().isEmpty() || !SendAllowed(balanceState_, RadioButton2->isChecked())) return std::nullopt;
    // No payment with a blockchain fee of 0, nor with one other than shown,
    // nor with a service fee not worked out.
    const exchange::Figure sharedFee =
        exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(coin().toUpper()).TxFee;
    if (!sharedFee || sharedFee != blockchainFee_ || !feeComputed_) return std::nullopt;
    // Nor with figures of a shared read that fails now.
    if (!figuresRefusals().isEmpty()) return std::nullopt;
    if (kind == Partner && (partner < 0 || partner >= w_->IndexTable.size())) return std::nullopt;
    const auto investor = ProgramState::current().Investor.snapshot();
    OrderValues v;
    v.kind = OrderKind::Payment;
    v.mode = mode;
    v.payerKey = investor->login;
    v.payerLogin = Decipher(investor->login);
    v.coin = coin();
    v.amount = amount();
    v.blockchainFee = w_->Fee_Glob;
    v.serviceFee = w_->Quillmont_fee;
    v.toAddress = Edit15->text();
    v.toTag = Edit16->text();
    for (int i = 0; i < 5; ++i) v.symbols[i] = texts[i]->text();
    const RPartner94 p = partner >= 0 && partner < w_->IndexTable.size() ? w_->IndexTable[partner] : RPartner94{};
    v.recipientName = RecipientNameOf(kind, ComboBox1->currentText());
    v.recipientCode = RecipientCodeOf(kind, p.ReferalCode);
    v.repeat = RadioButton2->isChecked();
    v.schedule = w_->Scheduler;
    v.templateName = Edit6->text();
    v.payerName = PayerName(*investor);
    v.fiat = CheckBox4->isChecked();
    v.fiatQuantity = fiatAmount();
    v.fiatMode = RadioButton8->isChecked() ? QStringLiteral("calc") : RadioButton9->isChecked() ? QStringLiteral("change") : QString();
    v.fiatCurrency = Label165->text();
    v.balance = figures_.balance;
    return v;
}

void PaymentCard::resetAfterStore(const Decimal& reserved) {
    QPalette p = Panel4->palette();
    p.setColor(QPalette::Window, kPanelColour);
    Panel4->setPalette(p);
    NumberBox3->setText(QStringLiteral("0"));
    NumberBox1->setText(QStringLiteral("0"));
    // Ready for the next payment: the fiat format a template switched on is
    // off again, the amount typed in the coin ("Calc" chosen, as at opening).
    if (CheckBox4->isChecked()) {
        CheckBox4->setChecked(false);
        CheckBox4Click();
    }
    RadioButton8->setChecked(true);
    fiatHeld_ = capPending_ = false;
    for (QLineEdit* e : texts) e->clear();
    Edit6->clear();
    figures_.reserved = reserved;
    showReserved(true);
    // A follower's read started before the store answers with the reserved
    // balance from before it: its answer is dropped, and the figures are
    // read again now (a coin choice's read on its way answers itself).
    if (balanceState_ != BalanceState::Reading) {
        balanceRead_->drop();
        readFollowed(workers::WindowRead::Start::Anew);
    }
    // As after an amount change: the confirmation cleared with both commands
    // hidden, the fees of amount 0, the checks run (amount 0 is refused, so
    // both commands stay disabled until another amount passes them), and the
    // bars redrawn.
    NumberBox1Change();
}

} // namespace consumer_account
