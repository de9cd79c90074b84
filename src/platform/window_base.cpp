#include "platform/window_base.h"

#include "platform/named_waits.h"
#include "platform/link.h"

#include "platform/modal_runs.h"

#include "platform/config.h"
#include "platform/icons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <mutex>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace platform {

// ---------------------------------------------------------------- the look

QColor tealColor() { return QColor(55, 191, 189); }
QColor toggleOnColor() { return QColor(255, 214, 0); }
QColor darkColor() { return QColor(36, 41, 48); }

namespace {
// The "Glow" sheet the windows take at their first showing (empty: none).
QString& windowLook() {
    static QString sheet;
    return sheet;
}
// Set on a window that took the look: its controls and the windows it holds have it.
const char* const kLookTaken = "qmLookTaken";
} // namespace

QString glowStyleSheet() {
    QFile f(QStringLiteral(":/qm/glow.qss"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

bool applyGlowStyle(QApplication& app) {
    const QString sheet = glowStyleSheet();
    if (sheet.isEmpty()) return false;
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QPalette p;
    p.setColor(QPalette::Window, QColor(22, 30, 34));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, darkColor());
    p.setColor(QPalette::AlternateBase, QColor(30, 44, 48));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(30, 44, 48));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0, 128, 128));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, darkColor());
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 128, 130));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 128, 130));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 128, 130));
    app.setPalette(p);
    // Not the application's style sheet: under one, every control of every
    // window matches it as it is built, also in windows that never show.
    // Each window takes it at its first showing (takeWindowLook).
    windowLook() = sheet;
    return true;
}

void removeGlowStyle() { windowLook().clear(); }

bool glowStyleApplied() { return !windowLook().isEmpty(); }

void prepareLook(QWidget* window) {
    if (!window) return;
    takeWindowLook(window);
    window->ensurePolished();
}

void takeWindowLook(QWidget* window) {
    if (!window || windowLook().isEmpty()) return;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w->property(kLookTaken).toBool()) return;
    window->setProperty(kLookTaken, true);
    // The window's own sheet (set on the window itself) after the look, so
    // that it keeps its place over the look.
    const QString own = window->styleSheet();
    window->setStyleSheet(own.isEmpty() ? windowLook() : windowLook() + QLatin1Char('\n') + own);
}

namespace {

// A label's look is the style sheet its window gives it; a hover look is laid
// over that sheet and taken off again. The window's own sheet is kept apart
// from the sheet shown: whatever the window sets (a chosen colour, a plain
// look) becomes the label's own look, also while a hover look shows, and
// taking the hover look off shows that own look as it is then.
const char* const kOwnStyle = "qmOwnStyle";
const char* const kShownStyle = "qmShownStyle";
const char* const kLaidLook = "qmHoverLook";

// The sheet the window gave `w` last (its sheet as it is, unless it shows ours).
QString ownStyleOf(const QWidget* w) {
    const QVariant shown = w->property(kShownStyle);
    if (shown.isValid() && shown.toString() == w->styleSheet()) return w->property(kOwnStyle).toString();
    return w->styleSheet();
}

void showLook(QWidget* w, const QString& own, const QString& laid) {
    QString css = own;
    if (!laid.isEmpty()) {
        css = css.trimmed();
        if (css.contains(QLatin1Char('{'))) {
            // A sheet of rules: the look as one more rule for the label.
            css += QStringLiteral(" QLabel { %1 }").arg(laid);
        } else {
            if (!css.isEmpty() && !css.endsWith(QLatin1Char(';'))) css += QLatin1Char(';');
            css += laid;
        }
    }
    w->setProperty(kOwnStyle, own);
    w->setProperty(kLaidLook, laid);
    w->setProperty(kShownStyle, css);
    if (w->styleSheet() != css) w->setStyleSheet(css);
}

const QString& captionHoverLook() {
    static const QString look = QStringLiteral("color: %1; font-weight: bold;").arg(tealColor().name());
    return look;
}

const QString& keyHoverLook() {
    static const QString look = captionHoverLook() + QStringLiteral(" font-size: 12pt;");
    return look;
}

} // namespace

void setHoverLook(QWidget* label, const QString& declarations) {
    if (!label) return;
    const QString own = ownStyleOf(label);
    if (declarations.isEmpty() && !label->property(kShownStyle).isValid()) return;  // never laid: nothing to take off
    showLook(label, own, declarations);
}

bool hasHoverLook(const QWidget* label) { return label && !label->property(kLaidLook).toString().isEmpty(); }

void keepHoverLook(QWidget* label) {
    if (!label || !hasHoverLook(label)) return;
    // The window set a sheet of its own while the hover look showed: it is the
    // label's look now, with the hover look still over it.
    if (label->styleSheet() != label->property(kShownStyle).toString())
        showLook(label, label->styleSheet(), label->property(kLaidLook).toString());
}

void LabelMouseEnter(QWidget* label) { setHoverLook(label, keyHoverLook()); }
void LabelMouseLeave(QWidget* label) { setHoverLook(label, {}); }
void CaptionHoverOn(QWidget* label) { setHoverLook(label, captionHoverLook()); }
void CaptionHoverOff(QWidget* label) { setHoverLook(label, {}); }

// ----------------------------------------------------------- placement

QPoint placeAbove(const QRect& main, const QRect& fixed) {
    int top = fixed.top() - main.height() - 5;
    if (top <= 0) top = 0;
    int left = fixed.left() + fixed.width() / 2 - main.width() / 2;
    if (left <= 0) left = 0;
    return {left, top};
}

QPoint storedOrCentred(int storedLeft, int storedTop, const QSize& size, const QRect& screen,
                       const QList<QRect>& screens) {
    const QPoint centred(screen.left() + (screen.width() - size.width()) / 2,
                         screen.top() + (screen.height() - size.height()) / 2);
    if (storedLeft <= 0) return centred;
    const QPoint stored(storedLeft, storedTop > 0 ? storedTop : 0);
    // The window can be reached when a strip along its top edge (where it is
    // dragged) lies on some screen.
    const QRect strip(stored, QSize(size.width(), qMin(30, qMax(1, size.height()))));
    const int needW = qMin(50, qMax(1, size.width()));
    const int needH = qMin(10, strip.height());
    const QList<QRect> all = screens.isEmpty() ? QList<QRect>{screen} : screens;
    for (const QRect& s : all) {
        const QRect hit = s.intersected(strip);
        if (hit.width() >= needW && hit.height() >= needH) return stored;
    }
    return centred;
}

QRect visibleGeometry(const QWidget* window) {
    if (!window) return {};
    if (auto* wb = qobject_cast<const WindowBase*>(window); wb && wb->shadowMargin() > 0) {
        const int s = wb->shadowMargin();
        return QRect(window->geometry().topLeft() + QPoint(s, s),
                     window->size() - QSize(2 * s, 2 * s));
    }
    if (!window->isWindow()) return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    // A borderless window has no frame: its rectangle is its own, whatever
    // frame the window system reports while it maps or unmaps it. A framed
    // one's frame counts only as given for the window showing now.
    const QRect own = window->geometry();
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) || !window->isVisible()) return own;
    const QRect frame = window->frameGeometry();
    return frame.contains(own) ? frame : own;
}

QPoint keptOnScreen(const QRect& visible, const QRect& area) {
    if (area.isEmpty()) return visible.topLeft();
    QPoint at = visible.topLeft();
    if (at.x() + visible.width() > area.left() + area.width()) at.setX(area.left() + area.width() - visible.width());
    if (at.y() + visible.height() > area.top() + area.height()) at.setY(area.top() + area.height() - visible.height());
    if (at.x() < area.left()) at.setX(area.left());
    if (at.y() < area.top()) at.setY(area.top());
    return at;
}

QRect screenAreaOf(const QRect& visible) {
    QScreen* best = QGuiApplication::screenAt(visible.center());
    if (!best) {
        int most = 0;
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect common = s->geometry().intersected(visible);
            const int area = common.isEmpty() ? 0 : common.width() * common.height();
            if (area > most) {
                most = area;
                best = s;
            }
        }
    }
    if (!best) best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect();
}

void keepOnScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    const QRect visible = visibleGeometry(window);
    const QPoint at = keptOnScreen(visible, screenAreaOf(visible));
    if (at != visible.topLeft()) moveVisibleTo(window, at);
}

QPoint centredOver(const QSize& size, const std::optional<QRect>& opener, const QRect& screen) {
    const QRect over = opener && !opener->isEmpty() ? *opener : screen;
    return {over.left() + (over.width() - size.width()) / 2, over.top() + (over.height() - size.height()) / 2};
}

void moveVisibleTo(QWidget* window, const QPoint& topLeft) {
    if (!window) return;
    int s = 0;
    if (auto* wb = qobject_cast<WindowBase*>(window)) s = wb->shadowMargin();
    const QPoint at = topLeft - QPoint(s, s);
    // A borderless window is placed by its own rectangle: no frame the
    // window system reports while it maps or unmaps the window moves it.
    if (window->isWindow() && window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        window->setGeometry(QRect(at, window->size()));
        return;
    }
    window->move(at);
}

void PlaceOnPosition(QWidget* mainForm, const QWidget* fixedForm) {
    if (!mainForm || !fixedForm) return;
    moveVisibleTo(mainForm, placeAbove(visibleGeometry(mainForm), visibleGeometry(fixedForm)));
}

// ----------------------------------------------- callbacks of higher layers

namespace {
std::mutex& callbackMutex() {
    static std::mutex m;
    return m;
}
// Registered by the main window at start-up, checked with the program.
Link<void(const QString&)> activityLogger{"platform", "activityLogger"};
Link<void()> connectionAlertOpener{"platform", "connectionAlertOpener"};
} // namespace

void setActivityLogger(std::function<void(const QString&)> logger) {
    std::lock_guard l(callbackMutex());
    activityLogger = std::move(logger);
}

bool hasActivityLogger() {
    std::lock_guard l(callbackMutex());
    return static_cast<bool>(activityLogger);
}

void logActivity(const QString& sentence) {
    std::function<void(const QString&)> f;
    {
        std::lock_guard l(callbackMutex());
        f = activityLogger.function();
    }
    if (f) f(sentence);
}

void setConnectionAlertOpener(std::function<void()> opener) {
    std::lock_guard l(callbackMutex());
    connectionAlertOpener = std::move(opener);
}

bool hasConnectionAlertOpener() {
    std::lock_guard l(callbackMutex());
    return static_cast<bool>(connectionAlertOpener);
}

void openConnectionAlert() {
    std::function<void()> f;
    {
        std::lock_guard l(callbackMutex());
        f = connectionAlertOpener.function();
    }
    if (f) f();
}

// ------------------------------------------------------------- controls

void keepPlaceWhenHidden(QWidget* w) {
    if (!w) return;
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

IconLabel::IconLabel(const QString& componentName, const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(componentName);
}

void IconLabel::setIcon(const QString& key, int pixelSize) {
    iconKey_ = key;
    iconName_ = iconFor(key);
    iconSize_ = pixelSize;
    setText(QString());
    // A picture that takes no clicks marks a state: it keeps its place.
    if (metaObject() == &IconLabel::staticMetaObject) keepPlaceWhenHidden(this);
    updateGeometry();
    update();
}

void IconLabel::setLit(bool lit) {
    if (lit_ == lit) return;
    lit_ = lit;
    if (!iconName_.isEmpty()) update();
}

void IconLabel::setIconColour(const QColor& colour) {
    colour_ = colour;
    update();
}

QSize IconLabel::sizeHint() const {
    if (iconName_.isEmpty()) return QLabel::sizeHint();
    return {iconSize_ + 4, iconSize_ + 4};
}

QSize IconLabel::minimumSizeHint() const {
    if (iconName_.isEmpty()) return QLabel::minimumSizeHint();
    return sizeHint();
}

void IconLabel::paintEvent(QPaintEvent* e) {
    if (iconName_.isEmpty()) {
        QLabel::paintEvent(e);
        return;
    }
    const IconState state = !isEnabled() ? IconState::Disabled : lit_ ? IconState::Hover : IconState::Normal;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(iconFont(iconSize_));
    p.setPen(state == IconState::Normal && colour_.isValid() ? colour_ : iconColour(state));
    QRect target(QPoint(0, 0), QSize(iconSize_, iconSize_));
    target.moveCenter(rect().center());
    p.drawText(target, Qt::AlignCenter, iconName_);
}

ClickLabel::ClickLabel(const QString& componentName, const QString& text, QWidget* parent, Hover hover)
    : IconLabel(componentName, text, parent), hover_(hover) {
    setCursor(Qt::PointingHandCursor);
}

QWidget* ClickLabel::target() const {
    return hoverTarget_ ? hoverTarget_.data() : const_cast<ClickLabel*>(this);
}

void ClickLabel::click() {
    if (isEnabled()) emit clicked();
}

void ClickLabel::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    if (!isEnabled()) return;
    hovered_ = true;
    setLit(true);
    auto* t = target();
    auto* ct = qobject_cast<ClickLabel*>(t);
    const Hover look = (ct && ct != this) ? ct->hover_ : hover_;
    if (look == Hover::Key) LabelMouseEnter(t);
    else if (look == Hover::Caption) CaptionHoverOn(t);
}

void ClickLabel::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    clearHover();
}

void ClickLabel::clearHover() {
    setLit(false);
    if (!hovered_) return;
    hovered_ = false;
    auto* t = target();
    auto* ct = qobject_cast<ClickLabel*>(t);
    const Hover look = (ct && ct != this) ? ct->hover_ : hover_;
    if (look == Hover::Key) LabelMouseLeave(t);
    else if (look == Hover::Caption) CaptionHoverOff(t);
}

void ClickLabel::hideEvent(QHideEvent* e) {
    QLabel::hideEvent(e);
    pressed_ = false;
    // The mouse cannot leave a hidden label: take any hover look off now,
    // also one a window applied itself (as the hub does for gated commands).
    clearHover();
    if (hasHoverLook(this)) setHoverLook(this, {});
}

void ClickLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && isEnabled()) {
        pressed_ = true;
        e->accept();  // a clickable label never drags its window
        return;
    }
    QLabel::mousePressEvent(e);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        e->accept();
        if (isEnabled() && rect().contains(e->position().toPoint())) emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(e);
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    // The system sends press, release, double click, release: the double
    // click stands for the second press.
    if (e->button() == Qt::LeftButton && isEnabled()) {
        pressed_ = hover_ == Hover::Key;
        e->accept();
        return;
    }
    QLabel::mouseDoubleClickEvent(e);
}

void ClickLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && !isEnabled()) {
        pressed_ = false;
        clearHover();
        // A look the window laid over the caption itself goes too.
        if (hasHoverLook(this)) setHoverLook(this, {});
    } else if (e->type() == QEvent::StyleChange && hasHoverLook(this)) {
        // Not from inside the style's own change: once it is done.
        QTimer::singleShot(0, this, [this] { keepHoverLook(this); });
    }
}

PictureLabel::PictureLabel(const QString& componentName, ClickLabel* caption, QWidget* parent)
    : IconLabel(componentName, QString(), parent), caption_(caption) {
    setCursor(Qt::PointingHandCursor);
    // The picture lights up while its caption is under the mouse too.
    if (caption) caption->installEventFilter(this);
}

void PictureLabel::click() {
    if (!isEnabled() || !caption_) return;
    const QPointer<ClickLabel> caption = caption_;
    caption->throughPicture_ = true;
    caption->click();
    if (caption) caption->throughPicture_ = false;
}

void PictureLabel::hover(bool on) {
    if (!caption_) return;
    const ClickLabel::Hover look = caption_->hoverStyle();
    if (look == ClickLabel::Hover::Key) on ? LabelMouseEnter(caption_) : LabelMouseLeave(caption_);
    else if (look == ClickLabel::Hover::Caption) on ? CaptionHoverOn(caption_) : CaptionHoverOff(caption_);
}

void PictureLabel::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    if (!isEnabled()) return;
    hovered_ = true;
    setLit(true);
    hover(true);
}

void PictureLabel::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    clearHover();
}

void PictureLabel::clearHover() {
    setLit(false);
    if (!hovered_) return;
    hovered_ = false;
    hover(false);
    // A look the window laid itself over a caption without a hover look of its own.
    if (caption_ && caption_->hoverStyle() == ClickLabel::Hover::None && hasHoverLook(caption_))
        setHoverLook(caption_, {});
}

void PictureLabel::hideEvent(QHideEvent* e) {
    QLabel::hideEvent(e);
    pressed_ = false;
    clearHover();
}

void PictureLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && isEnabled()) {
        pressed_ = true;
        e->accept();  // a command's picture never drags its window
        return;
    }
    QLabel::mousePressEvent(e);
}

void PictureLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        e->accept();
        if (rect().contains(e->position().toPoint())) click();
        return;
    }
    QLabel::mouseReleaseEvent(e);
}

void PictureLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    // The command ran at the first click of the double click.
    if (e->button() == Qt::LeftButton && isEnabled()) {
        pressed_ = false;
        e->accept();
        return;
    }
    QLabel::mouseDoubleClickEvent(e);
}

void PictureLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::EnabledChange && !isEnabled()) {
        pressed_ = false;
        clearHover();
    }
}

bool PictureLabel::eventFilter(QObject* watched, QEvent* e) {
    // A caption being destroyed is no ClickLabel any more (its last events
    // come from QWidget's destructor): compare only with a live one.
    auto* label = qobject_cast<ClickLabel*>(watched);
    if (label && label == caption_) {
        if (e->type() == QEvent::Enter) setLit(isEnabled());
        else if (e->type() == QEvent::Leave || e->type() == QEvent::Hide) setLit(false);
        if (follows_) {
            if (e->type() == QEvent::ShowToParent) show();
            else if (e->type() == QEvent::HideToParent) hide();
            else if (e->type() == QEvent::EnabledChange) setEnabled(caption_->isEnabled());
        }
    }
    return QLabel::eventFilter(watched, e);
}

void MenuEntry::setEnabled(bool on) const {
    if (image) image->setEnabled(on);
    if (caption) caption->setEnabled(on);
}

bool MenuEntry::isEnabled() const {
    return (!image || image->isEnabled()) && (!caption || caption->isEnabled());
}

void MenuEntry::setVisible(bool on) const {
    if (image) image->setVisible(on);
    if (caption) caption->setVisible(on);
}

int reservedCaptionWidth(const QLabel* caption, int lines) {
    QFont bold = caption->font();
    bold.setBold(true);
    const QFontMetrics m(bold);
    const QString text = caption->text();
    int width = m.horizontalAdvance(text);
    if (lines >= 2) {
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 1; i < words.size(); ++i) {
            const int first = m.horizontalAdvance(words.mid(0, i).join(QLatin1Char(' ')));
            const int second = m.horizontalAdvance(words.mid(i).join(QLatin1Char(' ')));
            width = std::min(width, std::max(first, second));
        }
    }
    return width + 8;
}

MenuEntry makeMenuEntry(QWidget* parent, const QString& imageName, const QString& labelName,
                        const QString& text, QBoxLayout* layout, const QString& iconKey) {
    MenuEntry e;
    e.caption = new ClickLabel(labelName, text, parent, ClickLabel::Hover::Caption);
    e.image = new PictureLabel(imageName, e.caption, parent);
    const QString key = !iconKey.isEmpty() ? iconKey : text;
    e.image->setIcon(iconFor(key).isEmpty() ? QString::fromLatin1(symbol::kCommand) : key);
    // Room for the bold hover look, so the menu does not shift under the mouse.
    e.caption->setMinimumWidth(reservedCaptionWidth(e.caption));
    if (layout) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(e.image);
        row->addWidget(e.caption, 1);
        layout->addLayout(row);
    }
    return e;
}

MenuEntry makeToolbarTile(QWidget* parent, const QString& imageName, const QString& labelName,
                          const QString& text, QBoxLayout* row) {
    MenuEntry e = makeMenuEntry(parent, imageName, labelName, text);
    e.caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    e.caption->setWordWrap(true);
    e.caption->setFixedWidth(reservedCaptionWidth(e.caption, 2));
    QFont bold = e.caption->font();
    bold.setBold(true);
    e.caption->setFixedHeight(2 * QFontMetrics(bold).lineSpacing() + 4);
    if (row) {
        auto* tile = new QVBoxLayout;
        tile->setSpacing(2);
        tile->addWidget(e.image, 0, Qt::AlignHCenter);
        tile->addWidget(e.caption, 0, Qt::AlignHCenter);
        tile->addStretch(1);
        row->addLayout(tile);
    }
    return e;
}

ClickLabel* makePicture(const QString& componentName, const QString& iconKey, QWidget* parent, const QString& hint,
                        int pixelSize) {
    auto* l = new ClickLabel(componentName, QString(), parent, ClickLabel::Hover::None);
    l->setIcon(iconKey, pixelSize);
    if (!hint.isEmpty()) l->setToolTip(hint);
    return l;
}

ClickLabel* makeFieldBox(const QString& componentName, QWidget* parent, const QString& hint) {
    auto* box = new ClickLabel(componentName, QString(), parent, ClickLabel::Hover::None);
    box->setTextFormat(Qt::PlainText);
    if (!hint.isEmpty()) box->setToolTip(hint);
    box->setStyleSheet(QStringLiteral("QLabel { background-color: #242930; border: 1px solid #37bfbd;"
                                      " border-radius: 3px; padding: 3px 5px; min-height: 16px; }"));
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

void logFromCaption(const ClickLabel* caption, const QString& sentence) {
    if (caption && !caption->clickedThroughPicture() && !sentence.isEmpty()) logActivity(sentence);
}

void MenuEntries::setEnabled(bool on) const {
    for (const MenuEntry& e : entries) e.setEnabled(on);
}

bool MenuEntries::allEnabled() const {
    for (const MenuEntry& e : entries)
        if (!e.isEnabled()) return false;
    return true;
}

bool MenuEntries::noneEnabled() const {
    for (const MenuEntry& e : entries)
        if ((e.image && e.image->isEnabled()) || (e.caption && e.caption->isEnabled())) return false;
    return true;
}

MenuEntry MenuEntries::find(const QString& caption) const {
    for (const MenuEntry& e : entries)
        if (e.caption && e.caption->text() == caption) return e;
    return {};
}

MenuEntries makeMenuEntries(QWidget* parent, QBoxLayout* layout, const QStringList& captions) {
    MenuEntries group;
    for (const QString& caption : captions) {
        QString key;
        for (const QChar c : caption)
            if (c.isLetterOrNumber()) key += c;
        group.entries.append(makeMenuEntry(parent, QStringLiteral("Image") + key, QStringLiteral("Label") + key,
                                           caption, layout));
    }
    return group;
}

ToggleSwitch::ToggleSwitch(const QString& componentName, QWidget* parent, bool on) : QAbstractButton(parent) {
    setObjectName(componentName);
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
}

QString ToggleSwitch::State() const { return isChecked() ? QStringLiteral("tssOn") : QStringLiteral("tssOff"); }

void ToggleSwitch::setState(const QString& tss) {
    setChecked(tss.compare(QStringLiteral("tssOn"), Qt::CaseInsensitive) == 0);
}

QSize ToggleSwitch::sizeHint() const { return {44, 22}; }

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = r.height() / 2;
    QColor track = isChecked() ? toggleOnColor() : QColor(90, 96, 100);
    if (!isEnabled()) track.setAlpha(110);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(r, radius, radius);
    const qreal d = r.height() - 4;
    const qreal x = isChecked() ? r.right() - 2 - d : r.left() + 2;
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(200, 200, 200));
    p.drawEllipse(QRectF(x, r.top() + 2, d, d));
}

ConnectionIcon::ConnectionIcon(const QString& componentName, QWidget* parent, const QString& hint)
    : ClickLabel(componentName, QString(), parent, Hover::None) {
    setIcon(QString::fromLatin1(symbol::kConnection), 20);
    setIconColour(QColor(220, 50, 47));
    setToolTip(hint);
    setFixedSize(24, 24);
    keepPlaceWhenHidden(this);
    hide();
    connect(this, &ClickLabel::clicked, this, [this] {
        if (opener_) opener_();
        else openConnectionAlert();
    });
}

ClickLabel* makeWarningIcon(const QString& componentName, QWidget* parent, const QString& hint,
                            const QString& iconKey) {
    auto* icon = new ClickLabel(componentName, QString(), parent, ClickLabel::Hover::None);
    icon->setIcon(iconKey.isEmpty() ? QString::fromLatin1(symbol::kWarning) : iconKey, 20);
    icon->setIconColour(toggleOnColor());
    icon->setFixedSize(24, 24);
    icon->setCursor(Qt::ArrowCursor);
    if (!hint.isEmpty()) icon->setToolTip(hint);
    keepPlaceWhenHidden(icon);
    icon->hide();
    return icon;
}

// --------------------------------------------------------------- windows

bool WindowBase::dropShadowWanted() {
    const QString mode = Config::current().text(QStringLiteral("windows/drop_shadow"), QStringLiteral("auto"))
                             .trimmed().toLower();
    if (mode == QLatin1String("on")) return true;
    if (mode == QLatin1String("off")) return false;
    const QString platform = QGuiApplication::platformName();
    return !(platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
             platform == QLatin1String("xcb") || platform.isEmpty());
}

namespace {

// Qt asks every new widget to take its look (its style's polish) as soon as
// the event loop runs. For the controls of a window that is not showing that
// work is wasted until it shows, and showing a window polishes all its
// controls anyway: the request is dropped for them, and a window takes its
// look at its first showing.
class LookAtShowing final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The receiver first: an event for an object that is no widget (a
        // hand-off, a thread's end) may have been built by another thread and
        // is read only by its receiver, once the hand-off is taken.
        if (!watched->isWidgetType() || e->type() != QEvent::PolishRequest) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        return !window->isVisible() && qobject_cast<WindowBase*>(window);
    }
};

void takeLookAtShowing() {
    static QPointer<LookAtShowing> filter;
    if (filter || !qApp) return;
    filter = new LookAtShowing(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

WindowBase::WindowBase(const QString& componentName, QWidget* parent, WindowFrame frame) : QDialog(parent) {
    takeLookAtShowing();
    setObjectName(componentName);
    if (frame == WindowFrame::Borderless) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        if (dropShadowWanted()) {
            shadow_ = 12;
            setAttribute(Qt::WA_TranslucentBackground);
        }
    } else {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(shadow_, shadow_, shadow_, shadow_);
    outer->setSpacing(0);
    body_ = new QFrame(this);
    body_->setObjectName(QStringLiteral("qmBody"));
    body_->setAutoFillBackground(true);
    outer->addWidget(body_);
}

WindowBase::~WindowBase() = default;

void WindowBase::setClientSize(int width, int height) {
    clientSize_ = QSize(width, height);
    resize(width + 2 * shadow_, height + 2 * shadow_);
}

namespace {
// Marks the widgets a window is dragged by; other widgets a window watches
// (for hovering, resizing, ...) keep their own mouse presses.
const char* const kDragHandle = "qmDragHandle";
} // namespace

void WindowBase::setDraggable(QWidget* w) {
    if (!w) return;
    w->setProperty(kDragHandle, true);
    w->installEventFilter(this);
}

void WindowBase::centreOnScreen() {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    const QSize visible = size() - QSize(2 * shadow_, 2 * shadow_);
    moveVisibleTo(this, QPoint(area.left() + (area.width() - visible.width()) / 2,
                               area.top() + (area.height() - visible.height()) / 2));
}

int WindowBase::exec() {
    // Qt makes a window the modal one only as it is shown: a window already
    // showing would run its loop while every other window still takes input.
    // It is shown again, modally.
    if (isVisible() && !testAttribute(Qt::WA_ShowModal)) hide();
    const ModalRun run(this);
    // What the investor does in it is no part of the wait that opened it.
    const LoopRuns loop;
    return QDialog::exec();
}

bool WindowBase::event(QEvent* e) {
    // A window's opening reads its first figures before it shows: a named
    // wait (platform/named_waits.h). A restore from the window system is no
    // opening.
    if (e->type() == QEvent::Show && !e->spontaneous()) {
        const NamedWait opening(WaitFor::Opening);
        return QDialog::event(e);
    }
    return QDialog::event(e);
}

void WindowBase::setVisible(bool visible) {
    const bool showing = visible && !isVisible() && isWindow();
    if (showing) takeWindowLook(this);
    if (visible && !isVisible()) BeforeWindowShows(this);
    QDialog::setVisible(visible);
    // Its showing placed it (its own placement, or the one above): whatever
    // it was placed from, it opens on the screen.
    if (showing && isVisible()) keepOnScreen(this);
}

std::optional<QRect> WindowBase::openerGeometry() const {
    // The window it was opened from: its parent's window, or the window a
    // modal run tied it to, while that shows (a hidden one has no place the
    // window system gave it now).
    const QWidget* opener = parentWidget() ? parentWidget()->window() : nullptr;
    if (!opener)
        if (const QWindow* own = windowHandle(); own && own->transientParent())
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowHandle() == own->transientParent()) opener = w;
    if (!opener || !opener->isVisible() || opener->isMinimized()) return std::nullopt;
    // Where the window system shows it now (as the dialog's own centring
    // reads it), its shadow margin excluded.
    QRect shown(opener->mapToGlobal(QPoint(0, 0)), opener->size());
    if (auto* base = qobject_cast<const WindowBase*>(opener); base && base->shadowMargin() > 0) {
        const int m = base->shadowMargin();
        shown.adjust(m, m, -m, -m);
    }
    return shown;
}

void WindowBase::showEvent(QShowEvent* e) {
    const bool placedBefore = testAttribute(Qt::WA_Moved);
    QDialog::showEvent(e);
    if (!e->spontaneous() && !placedBefore && isWindow()) {
        // A window without a placement of its own opens centred over the
        // window that opened it while that shows, else on the screen: never
        // from where the window system has not placed an opener (yet, or any
        // more), as the dialog's own centring would. As with that centring,
        // it is no placement of the window's own: the next showing centres
        // it again.
        const QRect visible = visibleGeometry(this);
        const std::optional<QRect> opener = openerGeometry();
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        const QRect area = opener ? screenAreaOf(*opener) : (s ? s->availableGeometry() : QRect());
        moveVisibleTo(this, centredOver(visible.size(), opener, area));
        setAttribute(Qt::WA_Moved, false);
    }
    if (!e->spontaneous() && !openingLog_.isEmpty()) logActivity(openingLog_);
}

void WindowBase::closeEvent(QCloseEvent* e) {
    if (canClose_ && !canClose_()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void WindowBase::endSession() {
    const QPointer<WindowBase> self(this);
    forgetSession();
    if (!self || !isVisible()) return;
    close();
    if (self && isVisible()) done(QDialog::Rejected);
}

void WindowBase::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {  // windows close through their own commands
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool WindowBase::startDrag(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return false;
    if (QWindow* h = windowHandle(); h && h->startSystemMove()) return true;
    manualDrag_ = true;
    dragOffset_ = e->globalPosition().toPoint() - pos();
    return true;
}

void WindowBase::mousePressEvent(QMouseEvent* e) {
    if (startDrag(e)) {
        e->accept();
        return;
    }
    QDialog::mousePressEvent(e);
}

void WindowBase::mouseMoveEvent(QMouseEvent* e) {
    if (manualDrag_ && (e->buttons() & Qt::LeftButton)) {
        move(e->globalPosition().toPoint() - dragOffset_);
        e->accept();
        return;
    }
    QDialog::mouseMoveEvent(e);
}

void WindowBase::mouseReleaseEvent(QMouseEvent* e) {
    if (manualDrag_ && e->button() == Qt::LeftButton) {
        manualDrag_ = false;
        e->accept();
        return;
    }
    QDialog::mouseReleaseEvent(e);
}

bool WindowBase::eventFilter(QObject* watched, QEvent* e) {
    if (watched != this && watched->isWidgetType() && watched->property(kDragHandle).toBool()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (startDrag(static_cast<QMouseEvent*>(e))) return true;
            break;
        case QEvent::MouseMove:
            if (manualDrag_) {
                auto* me = static_cast<QMouseEvent*>(e);
                if (me->buttons() & Qt::LeftButton) move(me->globalPosition().toPoint() - dragOffset_);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (manualDrag_ && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                manualDrag_ = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void WindowBase::paintEvent(QPaintEvent* e) {
    if (shadow_ <= 0) {
        QDialog::paintEvent(e);
        return;
    }
    // A soft shadow around the body: nested rectangles of low opacity,
    // slightly lower than the body so the shadow falls downwards.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRect inner = body_->geometry().translated(0, 2);
    const int alpha = qMax(4, 110 / shadow_);
    for (int i = shadow_; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, alpha));
        p.drawRoundedRect(QRectF(inner.adjusted(-i, -i, i, i)), i + 2, i + 2);
    }
}

// ---------------------------------------------------------- the holder

Forms::~Forms() {
    if (QCoreApplication::instance()) {
        clear();
    } else {
        // Too late to destroy widgets: the application object is gone.
        for (auto& e : entries_) (void)e.widget.release();
        entries_.clear();
    }
}

void Forms::add(std::type_index type, std::unique_ptr<QWidget> w) {
    QPointer<QWidget> guard(w.get());
    entries_.push_back(Entry{type, std::move(w), guard});
    if (afterEach_) {
        // Not again from a window the step itself creates.
        const std::function<void()> step = std::exchange(afterEach_, nullptr);
        step();
        if (!afterEach_) afterEach_ = step;
    }
}

QWidget* Forms::find(std::type_index type) const {
    for (const auto& e : entries_)
        if (e.type == type) return e.guard.data();
    return nullptr;
}

QWidget* Forms::byName(const QString& componentName) const {
    for (const auto& e : entries_)
        if (e.guard && e.guard->objectName() == componentName) return e.guard.data();
    return nullptr;
}

QList<QWidget*> Forms::all() const {
    QList<QWidget*> out;
    out.reserve(qsizetype(entries_.size()));
    for (const auto& e : entries_)
        if (e.guard) out.append(e.guard.data());
    return out;
}

void Forms::clear() {
    // The program's windows go: what is built from now on is not the program's.
    if (this == &forms()) stopCheckingLinksMadeLater();
    while (!entries_.empty()) {
        Entry& e = entries_.back();
        // A window still showing is hidden while it is whole: hiding it
        // moves the focus, and a focused box's handlers (editing finished)
        // must not run on a window half destroyed.
        if (e.guard && e.widget->isVisible()) e.widget->hide();
        if (e.guard) e.widget.reset();
        else (void)e.widget.release();  // already destroyed with its parent
        entries_.pop_back();
    }
}

Forms& forms() {
    static Forms f;
    return f;
}

} // namespace platform
