/*
 * Shows a fixed set of questions and answers about fiat deposits and withdrawals, with commands to
 * see the banned countries and to close. faqHtml puts the whole page together once, when the
 * window is constructed, so a change of wording is made there and nothing is read at opening. The
 * banned-countries list is not opened directly: the click handler goes through the
 * showBannedCountries link, which has to be set from outside.
 */
#include "onboarding/fiat_faq_window.h"

#include <QHBoxLayout>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QString faqHtml() {
    // The three helpers escape their text before wrapping it, so the wording below is plain text
    // and any markup put into it would show literally.
    auto question = [](const QString& q) { return QStringLiteral("<p><b>") + q.toHtmlEscaped() + QStringLiteral("</b></p>"); };
    auto para = [](const QString& t) { return QStringLiteral("<p>") + t.toHtmlEscaped() + QStringLiteral("</p>"); };
    // Each string becomes one bullet, in the order given; an empty list would still give an empty
    // list element.
    auto list = [](const QStringList& items) {
        QString out = QStringLiteral("<ul>");
        for (const QString& i : items) out += QStringLiteral("<li>") + i.toHtmlEscaped() + QStringLiteral("</li>");
        return out + QStringLiteral("</ul>");
    };
    // The page reads in the order of these appends, so an answer must directly follow its
    // question.
    QString html;
    html += question(QStringLiteral("Who can trade, deposit and withdraw fiat (USD, EUR)?"));
    html += para(QStringLiteral("Fiat (USD, EUR) trading, deposits and withdrawals are available for eligible, verified "
                                "Quillmont accounts."));
    html += para(QStringLiteral("Following countries are not eligible for Fiat (USD, EUR) deposits or withdrawals:"));
    html += question(QStringLiteral("What are the minimum and maximum deposit and withdrawal limits?"));
    // These limits are wording only. No code in this window applies them, so a changed limit has
    // to be edited here by hand.
    html += list({QStringLiteral("Minimum deposit: 50 USD, EUR"), QStringLiteral("Minimum withdrawal: 50 USD, EUR"),
                  QStringLiteral("No maximum deposit"), QStringLiteral("Withdrawals are subject to overall withdrawal limits")});
    html += question(QStringLiteral("How do I get started with deposits and withdrawals via SEPA credit transfers?"));
    html += para(QStringLiteral("Deposits are accepted only from a bank account in your own name. Follow the SEPA "
                                "deposit screen and put the complete deposit code into the message of your transfer, "
                                "with nothing added. Withdrawals are later paid only to that same bank account."));
    html += question(QStringLiteral("Where is my deposit?'"));
    html += para(QStringLiteral("A deposit can be delayed by:"));
    html += list({QStringLiteral("Contradictory information between Quillmont account and deposit transfer details"),
                  QStringLiteral("Incorrect deposit code (Message, Memo, Note) or deposit code not included with transfer"),
                  QStringLiteral("Bank closures such as non-business hours (i.e., weekends)"),
                  QStringLiteral("Bank observed Holidays")});
    return html;
}

} // namespace

TForm85::TForm85(QWidget* parent) : platform::WindowBase(QStringLiteral("Form85"), parent) {
    setWindowTitle(QStringLiteral("FAQ"));
    setClientSize(620, 560);
    // The log line is handed to the base window, which is why this class needs no showEvent of its
    // own.
    setOpeningLog(QStringLiteral("FAQ window opened"));
    auto* column = new QVBoxLayout(body());
    RichEdit1 = new QTextBrowser(body());
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setHtml(faqHtml());
    column->addWidget(RichEdit1, 1);
    auto* commands = new QHBoxLayout;
    column->addLayout(commands);
    bannedEntry = platform::makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label2"),
                                          QStringLiteral("Banned countries"), commands);
    // The stretch between the two commands keeps them at opposite ends of the row.
    commands->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label1"),
                                         QStringLiteral("Close"), commands);
    connect(bannedEntry.caption, &platform::ClickLabel::clicked, this, &TForm85::BannedCountriesClick);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QDialog::close);
    // The window's colour (red 195, green 122, blue 38).
    QPalette p = body()->palette();
    // Only the Window role of a copied palette is changed; the other colours stay as they were.
    p.setColor(QPalette::Window, QColor(195, 122, 38));
    body()->setPalette(p);
    // A plain child widget does not paint its own background, so without this the colour set above
    // would not appear.
    body()->setAutoFillBackground(true);
}

void TForm85::BannedCountriesClick() {
    // The caption logs; its picture shows the list without a log line.
    platform::logFromCaption(bannedEntry.caption, QStringLiteral("FAQ - Banned countries command"));
    // The link is tested first: while it is not set, a click does no more than the logging above.
    if (showBannedCountries) showBannedCountries();
}
