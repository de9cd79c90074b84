#pragma once
// The window base every window of the program derives from, the shared look
// of clickable captions, icons and toggles, window placement, the "Glow"
// style sheet, and the holder of the single window instances.
//
// A window is a borderless QDialog with a drop shadow (unless it asks for a
// normal frame), dragged by any background control, created once at start-up
// (constructors must stay cheap: no database, no network, no dialogs) and
// shown on demand, modally through platform::ExecModal or not modally.
// Controls go into body(), never directly into the window: the window may
// keep a transparent margin around the body to paint its shadow.
#include <QAbstractButton>
#include <QColor>
#include "platform/icons.h"
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <vector>

class QApplication;
class QBoxLayout;
class QFrame;

namespace platform {

// ---------------------------------------------------------------- the look

// The teal of hovered captions (red 55, green 191, blue 189) and the yellow
// in which toggles show their "on" state.
QColor tealColor();
QColor toggleOnColor();
// The dark background of the windows and of their lists and text fields.
QColor darkColor();

// Loads the "Glow" style sheet (dark theme) from the program's resources and
// gives it to the windows: the application takes its style and palette, and
// each window takes the sheet at its first showing (takeWindowLook), so that
// the controls of a window are matched against it only once that window
// shows. False when the resource cannot be read; the caller reports it and
// the program goes on in the default look.
bool applyGlowStyle(QApplication& app);
// Windows shown from now on take no "Glow" sheet (tests that compare looks).
void removeGlowStyle();
bool glowStyleApplied();
// Gives `window` the "Glow" sheet, unless it or a window holding it has it:
// windows of the program take it when they first show; a top-level window
// that is not one of them (a file dialog without an owner) is given it
// before it shows. A sheet the window set on itself stays over the look.
void takeWindowLook(QWidget* window);
// Gives a window that is about to show its look now (the sheet and each
// control's polish), so that its showing does only the rest: the start
// prepares its main window while the splash shows.
void prepareLook(QWidget* window);
// The style sheet text itself (empty when the resource is missing).
QString glowStyleSheet();

// A label shows the look its window gives it (its style sheet: plain, a
// chosen colour; the style's grey while disabled). A hover look is laid over
// that look and taken off again: taking it off shows the window's look as it
// is then, also when the window changed it while the hover look showed.
// `declarations` are style-sheet declarations; empty takes the look off.
void setHoverLook(QWidget* label, const QString& declarations);
bool hasHoverLook(const QWidget* label);
// A label whose window set a style sheet while a hover look showed keeps the
// hover look over the new sheet (ClickLabel calls it after a style change).
void keepHoverLook(QWidget* label);
// Hover look of the keypads shared by the windows: under the mouse the key
// turns bold, teal and 12 pt; leaving shows the window's look again.
void LabelMouseEnter(QWidget* label);
void LabelMouseLeave(QWidget* label);
// The caption variant used by most commands: bold teal under the mouse, the
// font size unchanged; leaving shows the window's look again.
void CaptionHoverOn(QWidget* label);
void CaptionHoverOff(QWidget* label);

// ----------------------------------------------------------- placement

// PlaceOnPosition on rectangles: the top-left corner that puts `main` 5
// pixels above `fixed`, centred horizontally on it; a coordinate that would
// not be positive becomes 0.
QPoint placeAbove(const QRect& main, const QRect& fixed);
// Puts `mainForm` 5 pixels above `fixedForm`, centred on it (visible
// rectangles of the windows, shadow margins excluded).
void PlaceOnPosition(QWidget* mainForm, const QWidget* fixedForm);
// Where a window of `size` opens from a stored position: the stored left edge
// when positive (with the stored top when positive, else 0), else centred on
// `screen`. A stored position at which the window could not be reached on any
// of `screens` (a monitor since removed) also gives the centred position.
QPoint storedOrCentred(int storedLeft, int storedTop, const QSize& size,
                       const QRect& screen, const QList<QRect>& screens);
// The visible rectangle of a window (shadow margin excluded), global
// coordinates: a borderless window's own rectangle (never a frame the window
// system reports while it maps or unmaps it), a framed window's frame while
// it shows.
QRect visibleGeometry(const QWidget* window);
// Where a window whose visible rectangle is `visible` stands on `area` (a
// screen's available part): moved the least that puts it wholly on it; one
// larger than the area starts at the area's top or left edge.
QPoint keptOnScreen(const QRect& visible, const QRect& area);
// The available part of the screen a window whose visible rectangle is
// `visible` opens on: the screen holding its centre, else the one it
// overlaps most, else the primary screen.
QRect screenAreaOf(const QRect& visible);
// Moves a window so that all of it shows on its screen (keptOnScreen).
void keepOnScreen(QWidget* window);
// Where a window of `size` opens without a placement of its own: centred
// over `opener` (the visible rectangle of the window that opened it) when
// that shows, else centred on `screen`.
QPoint centredOver(const QSize& size, const std::optional<QRect>& opener, const QRect& screen);
// Moves a window so that its visible rectangle starts at `topLeft`.
void moveVisibleTo(QWidget* window, const QPoint& topLeft);

// ----------------------------------------------- callbacks of higher layers

// The activity log (the main window registers its InsertLog at start-up).
// Without a logger, logActivity does nothing.
void setActivityLogger(std::function<void(const QString&)> logger);
bool hasActivityLogger();
void logActivity(const QString& sentence);
// Opening the connection alert window; connection icons call it when clicked.
void setConnectionAlertOpener(std::function<void()> opener);
bool hasConnectionAlertOpener();
void openConnectionAlert();

// ------------------------------------------------------------- controls

// A widget that keeps its place in its layout while hidden, so that nothing
// beside it moves when it shows or hides: markers (confirmation ticks,
// warning and connection icons, dots) and commands that come and go.
void keepPlaceWhenHidden(QWidget* w);

// A label that can show a picture of the icon table (platform/icons.h) in
// the colours of the look: teal, lighter teal while lit (under the mouse),
// grey when disabled. Without a picture it is a plain label. A plain icon
// label with a picture is a marker: it keeps its place while hidden.
class IconLabel : public QLabel {
    Q_OBJECT
public:
    explicit IconLabel(const QString& componentName, const QString& text = {}, QWidget* parent = nullptr);
    // Shows the icon that the table maps `key` (a caption or a symbol key) to;
    // the label's text is cleared. `pixelSize` is the icon's size.
    void setIcon(const QString& key, int pixelSize = 24);
    QString iconName() const { return iconName_; }
    QString iconKey() const { return iconKey_; }
    bool isLit() const { return lit_; }
    void setLit(bool lit);
    // A colour of its own for the normal state (warning signs); hover and
    // disabled keep the look's colours.
    void setIconColour(const QColor& colour);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
protected:
    void paintEvent(QPaintEvent* e) override;
private:
    QString iconKey_, iconName_;
    int iconSize_ = 24;
    bool lit_ = false;
    QColor colour_;
};

// A label that runs a command when clicked (press and release over it) and
// takes the hover look. An icon label can pass its hover look to its caption.
// Its hover look is cleared whenever it is hidden (with its window or alone).
// A double click on a key (the keypad look, Hover::Key) presses it twice; on
// any other label the command runs once, at the first click.
class ClickLabel : public IconLabel {
    Q_OBJECT
public:
    enum class Hover { Caption, Key, None };
    ClickLabel(const QString& componentName, const QString& text, QWidget* parent = nullptr,
               Hover hover = Hover::Caption);
    // Hovering this label shows the hover look on `caption` instead.
    void setHoverTarget(QWidget* caption) { hoverTarget_ = caption; }
    void setHoverStyle(Hover hover) { hover_ = hover; }
    Hover hoverStyle() const { return hover_; }
    bool isHovered() const { return hovered_; }
    // Runs the click as the user would (the label must be enabled).
    void click();
    // Removes the hover look (as if the mouse had left).
    void clearHover();
    // Inside a handler of clicked(): whether the click came through the
    // command's picture (a command that logs only from its caption asks).
    bool clickedThroughPicture() const { return throughPicture_; }
signals:
    void clicked();
protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
private:
    QWidget* target() const;
    friend class PictureLabel;
    QPointer<QWidget> hoverTarget_;
    Hover hover_;
    bool pressed_ = false;
    bool hovered_ = false;
    bool throughPicture_ = false;
};

// The picture of a command: it has no click signal of its own. A click on it
// runs its caption's command (the caption's ClickLabel::clicked is the one
// signal of the command), and hovering it shows the caption's hover look. A
// double click runs the command once.
class PictureLabel : public IconLabel {
    Q_OBJECT
public:
    PictureLabel(const QString& componentName, ClickLabel* caption, QWidget* parent = nullptr);
    ClickLabel* caption() const { return caption_; }
    // Runs the caption's command as a click on the picture would.
    void click();
    void clearHover();
    // The picture is shown, hidden, enabled and disabled with its caption
    // (for windows that switch only the caption of a command).
    void setFollowsCaption(bool on) { follows_ = on; }
protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
private:
    void hover(bool on);
    QPointer<ClickLabel> caption_;
    bool pressed_ = false;
    bool hovered_ = false;
    bool follows_ = false;
};

// A picture and its caption that run one command: the entries of the
// product menus and side menus. Connect the command to caption's
// ClickLabel::clicked only; the picture forwards its clicks there. Enabling
// or disabling an entry changes both.
struct MenuEntry {
    PictureLabel* image = nullptr;
    ClickLabel* caption = nullptr;
    void setEnabled(bool on) const;
    bool isEnabled() const;
    void setVisible(bool on) const;
};
// Creates an entry (picture named `imageName`, caption `labelName` with `text`)
// in `parent`; the picture is the icon table's for `text` (or for
// `iconKey` when given). When `layout` is given both are added to it,
// picture first.
MenuEntry makeMenuEntry(QWidget* parent, const QString& imageName, const QString& labelName,
                        const QString& text, QBoxLayout* layout = nullptr, const QString& iconKey = {});
// A command of a toolbar: its picture above its caption, the caption on at
// most two lines and as wide as its bold hover look needs there, so that the
// commands of a toolbar stand side by side in little room and hovering moves
// none of them. When `row` is given, the tile is added to it.
MenuEntry makeToolbarTile(QWidget* parent, const QString& imageName, const QString& labelName,
                          const QString& text, QBoxLayout* row = nullptr);
// The room a caption needs so that its bold hover look never changes its
// size: its width on one line (or, with `lines` = 2, the narrowest split into
// two lines) in bold, plus a small margin.
int reservedCaptionWidth(const QLabel* caption, int lines = 1);

// A single clickable picture of the icon table (keyboard and clear keys,
// paging arrows, the exit button), with a tool tip.
ClickLabel* makePicture(const QString& componentName, const QString& iconKey, QWidget* parent,
                        const QString& hint = {}, int pixelSize = 22);

// A framed box that shows a value typed elsewhere (a password, shown masked,
// typed on the on-screen keyboard), in the look of the text fields; it takes
// no hover look, and a click on it is its clicked signal (the window opens
// the keyboard as the keyboard picture beside it does).
ClickLabel* makeFieldBox(const QString& componentName, QWidget* parent, const QString& hint = {});

// Logs `sentence` (when not empty) for a click on `caption` itself; a click
// through the command's picture logs nothing. For the commands whose picture
// runs them without the caption's log line.
void logFromCaption(const ClickLabel* caption, const QString& sentence);

// A group of menu entries made from their captions (component names
// "Image"/"Label" + the caption's letters and digits), enabled together.
struct MenuEntries {
    QList<MenuEntry> entries;
    void setEnabled(bool on) const;
    bool allEnabled() const;
    bool noneEnabled() const;
    // The entry with this caption (empty entry when none).
    MenuEntry find(const QString& caption) const;
};
MenuEntries makeMenuEntries(QWidget* parent, QBoxLayout* layout, const QStringList& captions);

// The on/off switch: shows "on" in yellow. State() gives "tssOn"/"tssOff",
// the words stored for switches.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString& componentName, QWidget* parent = nullptr, bool on = false);
    QString State() const;
    void setState(const QString& tss);  // "tssOn" (any case) is on, anything else off
    QSize sizeHint() const override;
protected:
    void paintEvent(QPaintEvent* e) override;
};

// The connection-problem icon of a window: hidden at start (keeping its
// place), hint "Internet connection problem", a click opens the connection
// alert window.
class ConnectionIcon : public ClickLabel {
    Q_OBJECT
public:
    ConnectionIcon(const QString& componentName, QWidget* parent,
                   const QString& hint = QStringLiteral("Internet connection problem"));
    // A window that opens the alert its own way replaces the opening here
    // (connecting to clicked() as well would open the alert twice).
    void setOpener(std::function<void()> open) { opener_ = std::move(open); }
private:
    std::function<void()> opener_;
};

// A small warning icon (banned investor, unpaid fee), hidden at start and
// keeping its place while hidden (as the connection icon does). The
// picture is the icon table's for `iconKey` (the warning sign by default;
// symbol::kLockMarker for the markers of products not yet active).
ClickLabel* makeWarningIcon(const QString& componentName, QWidget* parent, const QString& hint = {},
                            const QString& iconKey = {});

// --------------------------------------------------------------- windows

enum class WindowFrame { Borderless, Framed };

class WindowBase : public QDialog {
    Q_OBJECT
public:
    // `componentName` is the window's name without the class prefix
    // ("Form77"): the object name, and the prefix of its registry values.
    explicit WindowBase(const QString& componentName, QWidget* parent = nullptr,
                        WindowFrame frame = WindowFrame::Borderless);
    ~WindowBase() override;

    QString componentName() const { return objectName(); }
    // The widget that holds the window's controls.
    QFrame* body() const { return body_; }
    bool hasDropShadow() const { return shadow_ > 0; }
    int shadowMargin() const { return shadow_; }
    // Window size given as the size of the visible part (client area).
    void setClientSize(int width, int height);
    // The client size last given (invalid when the window never set one).
    QSize clientSize() const { return clientSize_; }

    // A press of the left button on `w` drags the window (pictures, bars).
    // Presses on the body background and on labels that take no clicks
    // drag the window without this.
    void setDraggable(QWidget* w);
    // Text logged through the activity log on every showing (" window opened").
    void setOpeningLog(const QString& sentence) { openingLog_ = sentence; }
    QString openingLog() const { return openingLog_; }
    // Whether the window may close now (windows that close only through
    // their own command set a predicate; Escape never closes a window).
    void setClosePredicate(std::function<bool()> canClose) { canClose_ = std::move(canClose); }
    // The end of the investor's session (a log-out, platform/session_end.h).
    // forgetSession: the window drops what it would still run for the ended
    // session, shown or not (a code window its waiting operation and its
    // countdown, the on-screen keyboard its typed text); nothing by default.
    // endSession: it forgets, then, when it shows, closes through its own
    // close (its close handlers run), or is hidden (QDialog::done, which ends
    // a modal run of it) when its close refuses.
    virtual void forgetSession() {}
    void endSession();
    void centreOnScreen();
    // The modal run (platform::ExecModal): the window is the application's
    // modal window while it runs (QGuiApplication::modalWindow()): the
    // windows showing when the run began take no input, also when this one
    // was showing before; a window shown during the run takes input
    // (platform/modal_runs.h).
    int exec() override;
    // Showing a window while a modal window runs ties it to that run. Once
    // its showing placed it, the window is kept on its screen (keepOnScreen).
    void setVisible(bool visible) override;

    // Whether windows get a painted drop shadow on this platform: the
    // "windows/drop_shadow" configuration value (on, off, auto; auto means on
    // where top-level windows can be translucent: not offscreen, not X11).
    static bool dropShadowWanted();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool startDrag(QMouseEvent* e);
    // The visible rectangle of the window it was opened from, while that shows.
    std::optional<QRect> openerGeometry() const;
    QFrame* body_ = nullptr;
    int shadow_ = 0;
    QSize clientSize_;
    QString openingLog_;
    std::function<bool()> canClose_;
    bool manualDrag_ = false;
    QPoint dragOffset_;
};

// ---------------------------------------------------------- the holder

// Owns the single instance of each window (the program's global instances
// Form6, Form77, ...), created at start-up in a fixed order and destroyed in
// reverse order. Later code reaches a window by its type or its name.
class Forms {
public:
    Forms() = default;
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;
    ~Forms();

    // Creates the instance of T (once; a second call returns the first).
    template <class T, class... Args>
    T* create(Args&&... args) {
        if (T* existing = get<T>()) return existing;
        auto w = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = w.get();
        add(std::type_index(typeid(T)), std::move(w));
        return raw;
    }
    // The instance of T, or nullptr when none was created.
    template <class T>
    T* get() const { return static_cast<T*>(find(std::type_index(typeid(T)))); }
    // The instance whose object name is `componentName` ("Form77").
    QWidget* byName(const QString& componentName) const;
    QList<QWidget*> all() const;  // in creation order
    int size() const { return int(entries_.size()); }
    // Destroys every window, last created first.
    void clear();
    // Runs after each window is created, until set empty: the start shows
    // its main window there when the splash's time is up while it still
    // builds the others (app/program.h).
    void setAfterEachWindow(std::function<void()> step) { afterEach_ = std::move(step); }

private:
    void add(std::type_index type, std::unique_ptr<QWidget> w);
    QWidget* find(std::type_index type) const;
    struct Entry {
        std::type_index type;
        std::unique_ptr<QWidget> widget;
        QPointer<QWidget> guard;  // null once a parent window destroyed it
    };
    std::vector<Entry> entries_;
    std::function<void()> afterEach_;
};

// The program's holder (main clears it before the application object ends).
Forms& forms();

} // namespace platform
