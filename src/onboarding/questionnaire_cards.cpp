#include "onboarding/questionnaire_cards.h"

#include "platform/seams.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>

namespace {

// A check box caption broken into lines of at most `columns` characters at
// spaces: the longest answers would otherwise run past the card's edge.
QString wrappedCaption(const QString& text, int columns = 85) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > columns) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QuestionnaireCards::QuestionnaireCards(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("QuestionnaireCards"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* side = new QVBoxLayout;
    auto* who = new QHBoxLayout;
    WhoAmI = platform::makeMenuEntry(this, QStringLiteral("Image15"), QStringLiteral("Label15"),
                                     QStringLiteral("Who am I"), who);
    side->addLayout(who);
    auto* skills = new QHBoxLayout;
    MySkills = platform::makeMenuEntry(this, QStringLiteral("Image22"), QStringLiteral("Label22"),
                                       QStringLiteral("My skills"), skills);
    side->addLayout(skills);
    side->addStretch(1);
    row->addLayout(side);
    cards = new QStackedWidget(this);
    row->addWidget(cards, 1);

    auto* whoCard = new QWidget;
    auto* whoColumn = new QVBoxLayout(whoCard);
    whoColumn->addWidget(new QLabel(QStringLiteral("I am : "), whoCard));
    const QStringList captions = questionnaire::BoxCaptions();
    for (int i = 0; i < questionnaire::kBoxes; ++i) {
        auto* box = new QCheckBox(wrappedCaption(captions[i]), whoCard);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        boxes[size_t(i)] = box;
        if (i >= 10) {
            auto* indented = new QHBoxLayout;
            indented->addSpacing(24);
            indented->addWidget(box, 1);
            whoColumn->addLayout(indented);
        } else {
            whoColumn->addWidget(box);
        }
    }
    note = new QTextEdit(whoCard);
    note->setObjectName(QStringLiteral("RichEdit1"));
    note->setAcceptRichText(false);
    note->setMaximumHeight(70);
    whoColumn->addWidget(note);
    whoConfirmed = new QCheckBox(QStringLiteral("I confirm that the entered data are correct"), whoCard);
    whoConfirmed->setObjectName(QStringLiteral("CheckBoxConfirm1"));
    whoColumn->addWidget(whoConfirmed);
    // Spare height goes below the last box, not into the rows above it.
    whoColumn->addStretch(1);
    auto* whoScroll = new QScrollArea(cards);
    whoScroll->setWidgetResizable(true);
    whoScroll->setWidget(whoCard);
    cards->addWidget(whoScroll);

    auto* skillsCard = new QWidget(cards);
    auto* skillsColumn = new QVBoxLayout(skillsCard);
    const QStringList texts = questionnaire::Questions();
    const QList<QStringList> answers = questionnaire::AnswerTexts();
    for (int i = 0; i < questionnaire::kQuestions; ++i) {
        auto* question = new QLabel(texts[i], skillsCard);
        question->setWordWrap(true);
        skillsColumn->addWidget(question);
        auto* list = new QComboBox(skillsCard);
        list->setObjectName(QStringLiteral("ComboBox%1").arg(i + 1));
        list->addItems(answers[i]);
        questions[size_t(i)] = list;
        skillsColumn->addWidget(list);
    }
    skillsConfirmed = new QCheckBox(QStringLiteral("I confirm that the entered data are correct"), skillsCard);
    skillsConfirmed->setObjectName(QStringLiteral("CheckBoxConfirm2"));
    skillsColumn->addWidget(skillsConfirmed);
    skillsColumn->addStretch(1);
    cards->addWidget(skillsCard);

    connect(WhoAmI.caption, &platform::ClickLabel::clicked, this, [this] { showCard(0); });
    connect(MySkills.caption, &platform::ClickLabel::clicked, this, [this] { showCard(1); });
}

void QuestionnaireCards::showCard(int index) { cards->setCurrentIndex(index); }

void QuestionnaireCards::prepare() {
    showCard(0);
    whoConfirmed->setChecked(false);
    skillsConfirmed->setChecked(false);
    note->setPlainText(QStringLiteral("Note : "));
}

void QuestionnaireCards::load(const questionnaire::Answers& a) {
    for (int i = 0; i < questionnaire::kBoxes; ++i) boxes[size_t(i)]->setChecked(a.boxes[size_t(i)]);
    note->setPlainText(a.note);
    for (int i = 0; i < questionnaire::kQuestions; ++i)
        questions[size_t(i)]->setCurrentIndex(qBound(1, a.answers[size_t(i)], 3) - 1);
}

questionnaire::Answers QuestionnaireCards::answers() const {
    questionnaire::Answers a;
    for (int i = 0; i < questionnaire::kBoxes; ++i) a.boxes[size_t(i)] = boxes[size_t(i)]->isChecked();
    a.note = note->toPlainText();
    for (int i = 0; i < questionnaire::kQuestions; ++i) a.answers[size_t(i)] = questions[size_t(i)]->currentIndex() + 1;
    return a;
}

bool QuestionnaireCards::gate() const {
    const QStringList messages = questionnaire::GateMessages(whoConfirmed->isChecked(), skillsConfirmed->isChecked());
    for (const QString& m : messages) platform::ShowInfo(m);
    return messages.isEmpty();
}
