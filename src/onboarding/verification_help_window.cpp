#include "onboarding/verification_help_window.h"

#include <QBoxLayout>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextEdit>

TForm22::TForm22(QWidget* parent) : platform::WindowBase(QStringLiteral("Form22"), parent) {
    setClientSize(443, 476);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(12, 12, 12, 12);
    RichEdit1 = new QTextEdit(body());
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setPlainText(HelpText());
    column->addWidget(RichEdit1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    closeCommand = platform::makeMenuEntry(body(), QStringLiteral("Image31"), QStringLiteral("Label31"),
                                           QStringLiteral("Close"), row);
    column->addLayout(row);
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, &QDialog::accept);
}

void TForm22::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("About identity verification windows opened"));
    QTextCursor start = RichEdit1->textCursor();
    start.movePosition(QTextCursor::Start);
    RichEdit1->setTextCursor(start);
    RichEdit1->verticalScrollBar()->setValue(0);
}

QString TForm22::HelpText() {
    return QStringLiteral(
        "Identity verification: troubleshooting tips and why it matters\n"
        "\n"
        "Before Your account can hold money, we have to be sure that You are who You say You are. "
        "The verification takes a few minutes: a government ID, a bank account, a few questions about "
        "the origin of Your funds, a short questionnaire and a selfie taken with Your camera.\n"
        "\n"
        "Troubleshooting tips\n"
        "\n"
        "1. Use a device with a camera. The selfie and the short head movement are recorded live by "
        "this application; a photo uploaded from a file is not accepted in their place. If the camera "
        "does not start, check the camera permissions of Your operating system and of Your antivirus "
        "program, and close other programs that use the camera.\n"
        "\n"
        "2. Choose the right type of document. Select \"Passport\" for a passport and \"Identity card\" "
        "for a national identity card. A picture of a passport must show the whole open passport, "
        "including all of its edges.\n"
        "\n"
        "3. Take clear pictures. The pictures must be sharp, in colour, unaltered and free of glare "
        "and reflections; every text on the document must be readable. Do not edit, crop or "
        "retouch them.\n"
        "\n"
        "4. Use a valid document. An expired government ID is not accepted, and the document must "
        "stay valid for at least 30 more days.\n"
        "\n"
        "5. Documents without Latin characters. If Your identity card is written only in a "
        "non-Latin script, please use an international passport instead.\n"
        "\n"
        "6. One request is enough. If something goes wrong, please do not open several support "
        "tickets about the same verification problem: it only makes the answer slower. Our support "
        "team answers every ticket in the order received.\n"
        "\n"
        "Why is identity verification required?\n"
        "\n"
        "Verification protects You. It prevents others from opening an account in Your name, from "
        "using stolen identities and from abusing Your account; it makes theft and fraud much "
        "harder.\n"
        "\n"
        "Verification is also the law. Know-your-customer rules require every financial service to "
        "know its clients, so that money laundering and the financing of terrorism can be "
        "prevented. We must also make sure that we do not serve persons or countries under "
        "international sanctions.\n"
        "\n"
        "Your data are stored securely and used only for the verification and for the duties the "
        "law gives us.\n");
}
