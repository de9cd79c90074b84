#include "onboarding/risk_disclosure_window.h"

#include "platform/seams.h"

#include <QBoxLayout>
#include <QShowEvent>
#include <QTextBrowser>

TForm19::TForm19(QWidget* parent) : platform::WindowBase(QStringLiteral("Form19"), parent) {
    setClientSize(620, 520);
    auto* column = new QVBoxLayout(body());
    RichEdit1 = new QTextBrowser(body());
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setStyleSheet(QStringLiteral("QTextBrowser { background: rgb(36,41,48); }"));
    // Operator wording on the fixed topics.
    const QList<QPair<QString, QString>> sections{
        {QStringLiteral("General risk"),
         QStringLiteral("Cryptocurrency markets are unregulated, decentralised and highly volatile. The value of your holdings can fall to zero, and you should only invest what you can afford to lose.")},
        {QStringLiteral("Execution"),
         QStringLiteral("Orders are executed on the exchange at the prices available at that moment. Prices can move between your instruction and its execution, and an order may be filled only in part or not at all.")},
        {QStringLiteral("Blockchain risks"),
         QStringLiteral("Transfers are final once confirmed on the blockchain. Network congestion can delay them, and a transfer to a wrong address cannot be reversed.")},
        {QStringLiteral("Operation of cryptocurrency protocols and forks"),
         QStringLiteral("Cryptocurrency protocols are run by third parties and may change. A fork can split a coin in two; Quillmont decides whether and when a forked coin is supported.")},
        {QStringLiteral("Delisting and unsupported cryptocurrencies"),
         QStringLiteral("A coin may be delisted by the exchange or no longer be supported by Quillmont. It may then be held or traded for a limited time only, or not be withdrawable.")},
        {QStringLiteral("Automated trading and internet risks"),
         QStringLiteral("Automated trading follows its strategy without your intervention and can make losses. Internet outages, attacks and failures of the exchange or of Quillmont's servers may interrupt trading.")},
        {QStringLiteral("Fees and costs"),
         QStringLiteral("Trading, withdrawal and product fees reduce your result. The current fees are shown in the application before you confirm an instruction.")},
        {QStringLiteral("Past performance"),
         QStringLiteral("Past performance of any coin, product or strategy is no guarantee of future results.")},
    };
    QString html = QStringLiteral("<h2>Risk Disclosure</h2>");
    for (const auto& [heading, text] : sections)
        html += QStringLiteral("<h3>") + heading.toHtmlEscaped() + QStringLiteral("</h3><p>") + text.toHtmlEscaped() +
                QStringLiteral("</p>");
    RichEdit1->setHtml(html);
    column->addWidget(RichEdit1, 1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("CloseLabel"),
                                         QStringLiteral("Close"), column);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm19::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Open Risk disclosure window"));
    if (QWidget* toolbar = platform::forms().byName(QStringLiteral("Form120")); toolbar && toolbar->isVisible())
        platform::PlaceOnPosition(this, toolbar);
    RichEdit1->moveCursor(QTextCursor::Start);
}
