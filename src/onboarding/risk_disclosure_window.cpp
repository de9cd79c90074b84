/*
 * Supplies the risk disclosure text and leaves its display to the shared document window. The
 * topics are a list of heading and paragraph pairs, handed to the base constructor together with
 * the title and the opening log line. A change of wording or a new topic therefore needs an edit
 * of the list alone.
 */
#include "onboarding/risk_disclosure_window.h"

namespace {

// Operator wording on the fixed topics.
const QList<QPair<QString, QString>>& RiskDisclosureSections() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid however often the window is made. C++ guarantees that this initialisation runs once,
    // even with several threads.
    static const QList<QPair<QString, QString>> sections{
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
    return sections;
}

} // namespace

// Calling the list function here, and not using a global list, means the sections exist whenever
// the base constructor asks for them, whatever the order of static initialisation.
TForm19::TForm19(QWidget* parent)
    : DocumentWindow(QStringLiteral("Form19"), QStringLiteral("Risk Disclosure"), RiskDisclosureSections(),
                     QStringLiteral("Open Risk disclosure window"), parent) {}
