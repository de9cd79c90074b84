/*
 * Builds the two questionnaire cards as pages of one stacked widget and converts between their
 * controls and questionnaire::Answers. The owner first calls prepare, then load when it has
 * answers to show; on submission it asks gate and then reads answers. The controls themselves hold
 * the state between these calls. Box i and list i stand for element i of the arrays in Answers,
 * which ties the building loops to load and answers.
 */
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

// A check box with its caption beside it as a label that wraps to the card's
// width; clicking the caption toggles the box.
QCheckBox* captionedBox(QWidget* card, QBoxLayout* column, const QString& name, const QString& text, int indent = 0) {
    // The row has no parent until addLayout at the end hands it to the column; the two widgets
    // belong to the card from the start.
    auto* row = new QHBoxLayout;
    if (indent > 0) row->addSpacing(indent);
    auto* box = new QCheckBox(card);
    box->setObjectName(name);
    auto* caption = new platform::ClickLabel(name + QStringLiteral("Caption"), text, card, platform::ClickLabel::Hover::None);
    caption->setWordWrap(true);
    caption->setTextFormat(Qt::PlainText);
    // Ignored drops the caption's width wish, so a long text wraps to the width the card has and
    // does not force the card wider.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A click on a label does not reach the box by itself. The isEnabled test keeps a disabled box
    // from being changed through its caption, and naming the box as context ends the connection
    // when the box is destroyed.
    QObject::connect(caption, &platform::ClickLabel::clicked, box, [box] {
        if (box->isEnabled()) box->toggle();
    });
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(caption, 1);
    column->addLayout(row);
    return box;
}

// A card that scrolls up and down only: its rows wrap to the page's width.
QScrollArea* verticalScroll(QWidget* parent, QWidget* card) {
    auto* area = new QScrollArea(parent);
    // The card follows the width of the view, which makes the captions wrap; with the horizontal
    // bar off, anything wider would be cut.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    // The area takes ownership of the card, which the constructor creates without a parent.
    area->setWidget(card);
    return area;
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
    // The order in which cards are added below gives the indexes showCard takes: "Who am I" is 0,
    // "My skills" is 1.
    cards = new QStackedWidget(this);
    row->addWidget(cards, 1);

    auto* whoCard = new QWidget;
    auto* whoColumn = new QVBoxLayout(whoCard);
    whoColumn->addWidget(new QLabel(QStringLiteral("I am : "), whoCard));
    // Index i gives the box the name CheckBox(i + 1), so the indented ones from i = 10 are
    // CheckBox11 to CheckBox13.
    const QStringList captions = questionnaire::BoxCaptions();
    for (int i = 0; i < questionnaire::kBoxes; ++i)
        boxes[size_t(i)] = captionedBox(whoCard, whoColumn, QStringLiteral("CheckBox%1").arg(i + 1), captions[i],
                                        i >= 10 ? 24 : 0);  // the family members stand indented
    note = new QTextEdit(whoCard);
    note->setObjectName(QStringLiteral("RichEdit1"));
    // Pasted formatting is dropped on entry, in line with answers, which reads the note as plain
    // text.
    note->setAcceptRichText(false);
    note->setMaximumHeight(70);
    whoColumn->addWidget(note);
    whoConfirmed = captionedBox(whoCard, whoColumn, QStringLiteral("CheckBoxConfirm1"),
                                QStringLiteral("I confirm that the entered data are correct"));
    // Spare height goes below the last box, not into the rows above it.
    whoColumn->addStretch(1);
    cards->addWidget(verticalScroll(cards, whoCard));

    auto* skillsCard = new QWidget;
    auto* skillsColumn = new QVBoxLayout(skillsCard);
    const QStringList texts = questionnaire::Questions();
    const QList<QStringList> answers = questionnaire::AnswerTexts();
    for (int i = 0; i < questionnaire::kQuestions; ++i) {
        auto* question = new QLabel(texts[i], skillsCard);
        question->setWordWrap(true);
        question->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        skillsColumn->addWidget(question);
        auto* list = new QComboBox(skillsCard);
        list->setObjectName(QStringLiteral("ComboBox%1").arg(i + 1));
        // Entries keep the order of AnswerTexts, because load and answers convert between list
        // index and answer number by 1.
        list->addItems(answers[i]);
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        questions[size_t(i)] = list;
        skillsColumn->addWidget(list, 0, Qt::AlignLeft);
    }
    skillsConfirmed = captionedBox(skillsCard, skillsColumn, QStringLiteral("CheckBoxConfirm2"),
                                   QStringLiteral("I confirm that the entered data are correct"));
    skillsColumn->addStretch(1);
    cards->addWidget(verticalScroll(cards, skillsCard));

    connect(WhoAmI.caption, &platform::ClickLabel::clicked, this, [this] { showCard(0); });
    connect(MySkills.caption, &platform::ClickLabel::clicked, this, [this] { showCard(1); });
}

void QuestionnaireCards::showCard(int index) { cards->setCurrentIndex(index); }

// Leaves the thirteen category boxes and the answer lists alone; load sets those. If load is not
// called afterwards, they keep what they showed before.
void QuestionnaireCards::prepare() {
    showCard(0);
    whoConfirmed->setChecked(false);
    skillsConfirmed->setChecked(false);
    note->setPlainText(QStringLiteral("Note : "));
}

// Does not touch the confirmations, so loaded answers must be confirmed again before gate lets
// them through.
void QuestionnaireCards::load(const questionnaire::Answers& a) {
    for (int i = 0; i < questionnaire::kBoxes; ++i) boxes[size_t(i)]->setChecked(a.boxes[size_t(i)]);
    note->setPlainText(a.note);
    // Answer numbers start at 1 and list indexes at 0: 3 selects index 2. qBound pulls a stray
    // number into range first, so 0 selects index 0 and 9 selects index 2.
    for (int i = 0; i < questionnaire::kQuestions; ++i)
        questions[size_t(i)]->setCurrentIndex(qBound(1, a.answers[size_t(i)], 3) - 1);
}

// The reverse of load: list index 0 to 2 becomes answer 1 to 3. A filled list that cannot be
// edited starts on its first entry, so an untouched question counts as answer 1. The confirmations
// are not part of the result.
questionnaire::Answers QuestionnaireCards::answers() const {
    questionnaire::Answers a;
    for (int i = 0; i < questionnaire::kBoxes; ++i) a.boxes[size_t(i)] = boxes[size_t(i)]->isChecked();
    a.note = note->toPlainText();
    for (int i = 0; i < questionnaire::kQuestions; ++i) a.answers[size_t(i)] = questions[size_t(i)]->currentIndex() + 1;
    return a;
}

// With neither card confirmed, two boxes appear, "Who am I" first. The switch to the card in
// question is left to the investor.
bool QuestionnaireCards::gate() const {
    const QStringList messages = questionnaire::GateMessages(whoConfirmed->isChecked(), skillsConfirmed->isChecked());
    for (const QString& m : messages) platform::ShowInfo(m);
    return messages.isEmpty();
}
