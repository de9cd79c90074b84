/*
 * Sets up the small message windows of the payment and encashment cards: check messages, a fee tip
 * and two notices. TForm104 takes its content from ReasonAlertWindow and only fixes size and
 * scroll position. TForm105 is built once with empty lines; setFees fills them and showBeside
 * places and shows it, so the fees are set first. The two notices share the layout and "Close"
 * link of NoticeWindow and differ in size and in who supplies the text.
 */
#include "consumer_account/payment_notice_windows.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

TForm104::TForm104(QWidget* parent)
    : ReasonAlertWindow(QStringLiteral("Form104"), QStringLiteral("Can not continue"), parent) {
    setClientSize(420, 220);
}

void TForm104::showEvent(QShowEvent* e) {
    ReasonAlertWindow::showEvent(e);
    // The base handler runs first, so this scroll position has the last word each time the window
    // is shown.
    RichEdit1->verticalScrollBar()->setValue(0);
}

TForm105::TForm105(QWidget* parent) : platform::WindowBase(QStringLiteral("Form105"), parent) {
    setWindowTitle(QStringLiteral("Fees"));
    setClientSize(300, 90);
    body()->setAutoFillBackground(true);
    QPalette p = body()->palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0x5B, 0x5B));  // colour 5987327
    p.setColor(QPalette::WindowText, Qt::white);
    body()->setPalette(p);
    auto* l = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Fees"), body());
    title->setObjectName(QStringLiteral("Label1"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    Label2 = new QLabel(body());
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(body());
    Label3->setObjectName(QStringLiteral("Label3"));
    for (QLabel* x : {title, Label2, Label3}) {
        x->setStyleSheet(QStringLiteral("color: white"));
        l->addWidget(x);
    }
    // The tip appears while the mouse rests on the card, so it must not take the keyboard focus
    // from the card's fields.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TForm105::setFees(const QString& blockchainFee, const QString& serviceFee, const QString& coin) {
    // Both values go into one arg call, which fills the places in a single pass: a "%2" inside the
    // fee text would not be replaced.
    Label2->setText(QStringLiteral("Blockchain fee >= %1 %2").arg(blockchainFee, coin));
    Label3->setText(QStringLiteral("Quillmont fee : %1 %2").arg(serviceFee, coin));
}

void TForm105::showBeside(const QPoint& cursor) {
    const QRect r = frameGeometry();
    // The shadow margin is part of the frame but not of the visible tip, so it is taken off again.
    // With the cursor at (500, 300), a frame 320 wide and a margin of 10, the frame goes to (170,
    // 310); the visible right edge is then 480 and the visible top 320.
    move(cursor.x() - 20 - r.width() + shadowMargin(), cursor.y() + 20 - shadowMargin());
    show();
}

NoticeWindow::NoticeWindow(const QString& componentName, QWidget* parent) : platform::WindowBase(componentName, parent) {
    setWindowTitle(QStringLiteral("Notice"));
    auto* l = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Notice"), body());
    title->setObjectName(QStringLiteral("Label1"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    l->addWidget(title);
    Label2 = new QLabel(body());
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(Label2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    const platform::MenuEntry close =
        platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label3"), QStringLiteral("Close"), bottom);
    Label3 = close.caption;
    l->addLayout(bottom);
    connect(Label3, &platform::ClickLabel::clicked, this, &QWidget::close);
}

TForm106::TForm106(QWidget* parent) : NoticeWindow(QStringLiteral("Form106"), parent) { setClientSize(420, 200); }

TForm156::TForm156(QWidget* parent) : NoticeWindow(QStringLiteral("Form156"), parent) {
    setClientSize(420, 220);
    Label2->setText(Text());
}

const QString& TForm156::Text() {
    static const QString text = QStringLiteral(
        "When activating Fiat format, calculated amount of cryptocurrency is only indicative. Actual amount is "
        "calculated at the time of the transaction. The costs related to the difference between ASK and BID prices "
        "are yours, so choose carefully which cryptocurrency you use for transfer.");
    return text;
}
