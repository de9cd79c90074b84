#pragma once
// Links: what a window or another object exposes for the layers above it to
// fill at start-up (callbacks, openers, providers, the windows it reaches).
// A link is declared with its owner and its member name, and registers
// itself while it lives, so the check of the composition finds every link by
// itself and names an unset one by owner and member:
//
//   class TForm109 : public platform::WindowBase {
//       platform::Link<std::optional<int>()> openDeposits{this, "openDeposits"};
//       platform::Link<TForm110*> Form110{this, "Form110"};
//       platform::OptionalLink<void()> onShown{this, "onShown"};  // may stay empty
//   };
//
// A function link is called like the std::function it holds (operator(),
// operator bool, assignment from a lambda or from another link); a pointer
// link (T* or QPointer<T>) is used like the pointer. A link that may stay
// empty says so where it is declared (OptionalLink). Links that belong to a
// plain struct go into a LinkGroup: the struct derives from it and its links
// name `this` as their owner; the struct itself is declared as a member of
// its owner (`FreeTradingLinks links{this, "links"}`) or as the program's one
// instance of it (`HubLinks links{"HubLinks"}`). A group made without an
// owner (a value passed around, a copy) belongs to nobody: its links are not
// checked. Copying a link copies what it holds, never its place: the copy
// belongs to nobody, and assigning a link keeps the place of the one
// assigned to.
//
// The check (unsetLinks) walks the windows it is given, everything they hold
// and the program-wide links. Windows built while the program runs (a
// factory's windows) are checked when they are built: once the program was
// checked, every link made later is checked as soon as the event loop runs
// again, after the code that built it had the chance to fill it
// (checkLinksMadeLater).
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

class QObject;

namespace platform {

class LinkGroup;
class LinkRegistry;

// What every link shares: its place, whether it may stay empty, whether it
// is set. Not copyable itself: the links copy what they hold.
class LinkSlot {
public:
    LinkSlot(const LinkSlot&) = delete;
    LinkSlot& operator=(const LinkSlot&) = delete;

    virtual bool isSet() const = 0;
    bool optional() const { return optional_; }
    // For a link whose need an object decides once it knows what it is (a
    // frame configured for one of its hosts): whether it may stay empty.
    void setMayStayEmpty(bool may) { optional_ = may; }
    // Owner and member: "TForm109.openDeposits", "HubLinks.closers(Form6)",
    // "TForm94.TFrame162.traderCardActive"; empty for a link of nobody.
    QString name() const;

    enum class May { BeEmpty, NotBeEmpty };

protected:
    LinkSlot() = default;  // belongs to nobody
    LinkSlot(const QObject* owner, const char* member, May may);
    LinkSlot(const LinkGroup* group, const char* member, May may);
    LinkSlot(const LinkGroup* table, const QString& key, May may);
    LinkSlot(const char* owner, const char* member, May may);  // program-wide
    virtual ~LinkSlot();

private:
    friend class LinkRegistry;
    void enter();
    const QObject* owner_ = nullptr;
    const LinkGroup* group_ = nullptr;
    const char* programOwner_ = nullptr;
    const char* member_ = nullptr;
    QString key_;
    bool optional_ = false;
    bool registered_ = false;
    bool madeLater_ = false;
    LinkSlot* prev_ = nullptr;
    LinkSlot* next_ = nullptr;
};

// A struct of links (derive from it; the links name `this` as owner).
class LinkGroup {
public:
    enum class Scope {
        Program,  // checked with the program (its one instance)
        Own,      // checked only when given to the check (one object's links)
    };
    // Belongs to nobody: a value, a scratch copy. Its links are not checked.
    LinkGroup() = default;
    // The named top of a group of links.
    explicit LinkGroup(const char* name, Scope scope = Scope::Program);
    // A member of a window or another object.
    LinkGroup(const QObject* owner, const char* member);
    // A member of another group (`member` may be made at run time:
    // "operation(SB)").
    LinkGroup(const LinkGroup* parent, const char* member);
    LinkGroup(const LinkGroup* parent, const QString& member);
    // A copy belongs to nobody; assigning keeps the group's place.
    LinkGroup(const LinkGroup&) {}
    LinkGroup& operator=(const LinkGroup&) { return *this; }
    ~LinkGroup() = default;

    // "HubLinks", "TForm77.links" (empty for a group of nobody).
    QString path() const;
    bool belongsToNobody() const { return kind_ == Kind::Nobody; }

protected:
    // Links of a table are named "table(key)" instead of "group.member".
    void markAsTable() { table_ = true; }

private:
    friend class LinkSlot;
    friend class LinkRegistry;
    enum class Kind { Nobody, Program, Own, OfObject, OfGroup };
    Kind kind_ = Kind::Nobody;
    QString name_;
    const QObject* owner_ = nullptr;
    const LinkGroup* parent_ = nullptr;
    bool table_ = false;
};

// ------------------------------------------------------------ the links

template <class Signature>
class Link;

// A callback, an opener, a provider.
template <class R, class... Args>
class Link<R(Args...)> : public LinkSlot {
public:
    using Function = std::function<R(Args...)>;

    Link(const QObject* owner, const char* member) : LinkSlot(owner, member, May::NotBeEmpty) {}
    Link(const LinkGroup* group, const char* member) : LinkSlot(group, member, May::NotBeEmpty) {}
    Link(const char* owner, const char* member) : LinkSlot(owner, member, May::NotBeEmpty) {}
    Link(const Link& other) : LinkSlot(), f_(other.f_) {}
    Link(Link&& other) noexcept : LinkSlot(), f_(std::move(other.f_)) {}
    ~Link() override = default;

    Link& operator=(const Link& other) {
        f_ = other.f_;
        return *this;
    }
    Link& operator=(Link&& other) noexcept {
        f_ = std::move(other.f_);
        return *this;
    }
    template <class F, class = std::enable_if_t<!std::is_base_of_v<Link, std::decay_t<F>> &&
                                                std::is_assignable_v<Function&, F&&>>>
    Link& operator=(F&& f) {
        f_ = std::forward<F>(f);
        return *this;
    }

    explicit operator bool() const { return static_cast<bool>(f_); }
    R operator()(Args... args) const { return f_(std::forward<Args>(args)...); }
    const Function& function() const { return f_; }
    // Passing a link where a std::function is taken passes what it holds
    // (assigning a link to a std::function variable needs function()).
    operator Function&() & { return f_; }
    operator const Function&() const& { return f_; }
    operator Function() && { return std::move(f_); }
    bool isSet() const override { return static_cast<bool>(f_); }
    friend bool operator==(const Link& link, std::nullptr_t) { return !link.f_; }

    // Whether the link may stay empty decided where it is declared (prefer
    // OptionalLink; this form is for a struct whose instances differ).
    Link(const QObject* owner, const char* member, May may) : LinkSlot(owner, member, may) {}
    Link(const LinkGroup* group, const char* member, May may) : LinkSlot(group, member, may) {}
    Link(const char* owner, const char* member, May may) : LinkSlot(owner, member, may) {}

protected:
    Link(const LinkGroup* table, const QString& key, May may) : LinkSlot(table, key, may) {}
    template <class S>
    friend class LinkTable;

private:
    Function f_;
};

namespace detail {
template <class T>
bool holds(T* p) { return p != nullptr; }
template <class T>
bool holds(const QPointer<T>& p) { return !p.isNull(); }

// The window or object another one reaches: T* or QPointer<T>.
template <class T, class Holder>
class PointerLink : public LinkSlot {
public:
    PointerLink(const QObject* owner, const char* member) : LinkSlot(owner, member, May::NotBeEmpty) {}
    PointerLink(const LinkGroup* group, const char* member) : LinkSlot(group, member, May::NotBeEmpty) {}
    PointerLink(const char* owner, const char* member) : LinkSlot(owner, member, May::NotBeEmpty) {}
    PointerLink(const PointerLink& other) : LinkSlot(), p_(other.p_) {}
    ~PointerLink() override = default;

    PointerLink& operator=(const PointerLink& other) {
        p_ = other.p_;
        return *this;
    }
    PointerLink& operator=(T* p) {
        p_ = p;
        return *this;
    }
    T* get() const { return static_cast<T*>(p_); }
    T* data() const { return get(); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    bool isSet() const override { return holds(p_); }

    PointerLink(const QObject* owner, const char* member, May may) : LinkSlot(owner, member, may) {}
    PointerLink(const LinkGroup* group, const char* member, May may) : LinkSlot(group, member, may) {}
    PointerLink(const char* owner, const char* member, May may) : LinkSlot(owner, member, may) {}

private:
    Holder p_{};
};
} // namespace detail

// A window or object reached through a plain pointer.
template <class T>
class Link<T*> : public detail::PointerLink<T, T*> {
public:
    using detail::PointerLink<T, T*>::PointerLink;
    using detail::PointerLink<T, T*>::operator=;
    Link(const Link& other) = default;
    Link& operator=(const Link& other) = default;
};

// A window reached through a guarded pointer (null once it is gone).
template <class T>
class Link<QPointer<T>> : public detail::PointerLink<T, QPointer<T>> {
public:
    using detail::PointerLink<T, QPointer<T>>::PointerLink;
    using detail::PointerLink<T, QPointer<T>>::operator=;
    Link(const Link& other) = default;
    Link& operator=(const Link& other) = default;
};

// A link that may stay empty (its users do without it); never reported.
template <class Signature>
class OptionalLink : public Link<Signature> {
    using Base = Link<Signature>;
    using May = LinkSlot::May;

public:
    OptionalLink(const QObject* owner, const char* member) : Base(owner, member, May::BeEmpty) {}
    OptionalLink(const LinkGroup* group, const char* member) : Base(group, member, May::BeEmpty) {}
    OptionalLink(const char* owner, const char* member) : Base(owner, member, May::BeEmpty) {}
    OptionalLink(const OptionalLink& other) = default;
    OptionalLink& operator=(const OptionalLink& other) = default;
    using Base::operator=;
};

// Links by key (a window's name, an account, an operation): the keys given
// when it is declared must be set, any other key may stay empty. The links
// are named "table(key)".
template <class Signature>
class LinkTable : public LinkGroup {
public:
    using Entry = Link<Signature>;
    using Function = typename Entry::Function;

    LinkTable(const QObject* owner, const char* member, std::initializer_list<const char*> required = {})
        : LinkGroup(owner, member) {
        declare(required);
    }
    LinkTable(const LinkGroup* parent, const char* member, std::initializer_list<const char*> required = {})
        : LinkGroup(parent, member) {
        declare(required);
    }
    LinkTable(const char* name, std::initializer_list<const char*> required = {}) : LinkGroup(name) {
        declare(required);
    }
    LinkTable(const LinkTable& other) : LinkGroup(other) { copyFrom(other); }
    LinkTable& operator=(const LinkTable& other) {
        if (this != &other) copyFrom(other);
        return *this;
    }

    // The link of `key` (made, optional, when the key was not declared).
    Entry& operator[](const QString& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) it = entries_.emplace(key, make(key, LinkSlot::May::BeEmpty)).first;
        return *it->second;
    }
    // What the link of `key` holds (empty when none).
    Function value(const QString& key) const {
        const auto it = entries_.find(key);
        return it == entries_.end() ? Function() : it->second->function();
    }
    bool has(const QString& key) const { return static_cast<bool>(value(key)); }
    // Empties the link of `key` (a declared key stays declared).
    void remove(const QString& key) {
        if (const auto it = entries_.find(key); it != entries_.end()) *it->second = nullptr;
    }
    // Empties every link.
    void clear() {
        for (auto& [key, entry] : entries_) *entry = nullptr;
    }
    QStringList keys() const {
        QStringList k;
        for (const auto& entry : entries_) k << entry.first;
        return k;
    }

private:
    using May = LinkSlot::May;
    struct Made : Entry {
        Made(const LinkGroup* table, const QString& key, May may) : Entry(table, key, may) {}
    };
    std::unique_ptr<Entry> make(const QString& key, May may) { return std::make_unique<Made>(this, key, may); }
    void declare(std::initializer_list<const char*> required) {
        markAsTable();
        for (const char* key : required)
            entries_.emplace(QString::fromLatin1(key), make(QString::fromLatin1(key), May::NotBeEmpty));
    }
    void copyFrom(const LinkTable& other) {
        markAsTable();
        for (auto& [key, entry] : entries_)
            if (!other.entries_.count(key)) *entry = nullptr;
        for (const auto& [key, entry] : other.entries_) (*this)[key] = entry->function();
    }
    std::map<QString, std::unique_ptr<Entry>> entries_;
};

// ------------------------------------------------------------- the check

// What a check covers: the given windows with every object they hold (their
// children, the groups they own), the given groups, and, when `program` is
// set, the program-wide links and groups.
struct LinkRoots {
    QList<const QObject*> windows;
    QList<const LinkGroup*> groups;
    bool program = true;
};
// The name of every unset link that may not stay empty, sorted.
QStringList unsetLinks(const LinkRoots& roots);
// The same for one window built on its own (a factory's window, a test's).
QStringList unsetLinksOf(const QObject* window);

// From now on every link made later (a window built while the program runs)
// is checked once the event loop runs again: each unset one is passed to
// `report` and kept (linksReportedLater). Calling it again starts a new list.
void checkLinksMadeLater(std::function<void(const QString& link)> report);
// The unset links of later windows reported since checkLinksMadeLater.
QStringList linksReportedLater();
// Later links are no longer checked (the list stays).
void stopCheckingLinksMadeLater();
// Runs the pending check of later links now (tests).
void checkLaterLinksNow();

} // namespace platform
