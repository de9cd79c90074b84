/*
 * Keeps a process-wide registry of the links that have an owner, and names the unset ones. A
 * link's constructor enters it into a linked list and its destructor takes it out, so a check
 * walks just the registered links still alive. unset() filters that list by the given roots. After
 * checkLater(), enter() also queues new links, and a zero timer on the application's thread lets
 * runLaterCheck() go through the queue. Names are built on demand from raw owner and group
 * pointers, so these must still be alive when a check runs.
 */
#include "platform/link.h"

#include <QCoreApplication>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace platform {

// Every link that belongs to someone, while it lives, and the links made
// after the program was checked, until the event loop ran again.
class LinkRegistry {
public:
    // Built on first use, so a link with static storage can register whatever the initialisation
    // order, and the registry is destroyed after it.
    static LinkRegistry& instance() {
        static LinkRegistry registry;
        return registry;
    }

    // Runs inside the LinkSlot constructor, when the derived link does not exist yet: isSet()
    // cannot be called here, so the slot is only queued.
    void enter(LinkSlot* slot) {
        bool schedule = false;
        {
            std::lock_guard lock(mutex_);
            slot->prev_ = nullptr;
            slot->next_ = first_;
            if (first_) first_->prev_ = slot;
            first_ = slot;
            slot->registered_ = true;
            if (checkingLater_) {
                slot->madeLater_ = true;
                later_.push_back(slot);
                // Only the first slot queued since the last check starts a timer; a window with
                // thirty links causes one check.
                schedule = !scheduled_;
                scheduled_ = true;
            }
        }
        if (schedule) scheduleLaterCheck();
    }

    // A slot without prev_ is the head of the list. A queued slot must also leave later_, or
    // runLaterCheck() would follow a dangling pointer.
    void leave(LinkSlot* slot) {
        std::lock_guard lock(mutex_);
        if (!slot->registered_) return;
        if (slot->prev_) slot->prev_->next_ = slot->next_;
        else first_ = slot->next_;
        if (slot->next_) slot->next_->prev_ = slot->prev_;
        slot->registered_ = false;
        if (slot->madeLater_) later_.erase(std::remove(later_.begin(), later_.end(), slot), later_.end());
    }

    QStringList unset(const LinkRoots& roots) {
        QSet<const QObject*> windows;
        for (const QObject* w : roots.windows)
            if (w) windows.insert(w);
        QStringList names;
        std::lock_guard lock(mutex_);
        for (const LinkSlot* slot = first_; slot; slot = slot->next_) {
            // optional_ is read at check time, so setMayStayEmpty() counts until then.
            if (slot->optional_ || slot->isSet()) continue;
            if (covered(*slot, roots, windows)) names << slot->name();
        }
        // The list runs newest first, hence the sort. Two windows of one class give equal names,
        // which become one entry.
        names.sort();
        names.removeDuplicates();
        return names;
    }

    void checkLater(std::function<void(const QString&)> report) {
        std::lock_guard lock(mutex_);
        report_ = std::move(report);
        reported_.clear();
        // The flag is cleared together with the queue, because leave() searches later_ for each
        // slot that carries it.
        for (LinkSlot* slot : later_) slot->madeLater_ = false;
        later_.clear();
        checkingLater_ = true;
    }

    // A timer already started still fires, but finds the queue empty. The reported names stay.
    void stopCheckingLater() {
        std::lock_guard lock(mutex_);
        checkingLater_ = false;
        for (LinkSlot* slot : later_) slot->madeLater_ = false;
        later_.clear();
    }

    QStringList reportedLater() {
        std::lock_guard lock(mutex_);
        return reported_;
    }

    // Collects the names under the lock and reports after releasing it: `report` may make or
    // destroy a link, which locks the same non-recursive mutex.
    void runLaterCheck() {
        QStringList unsetNow;
        std::function<void(const QString&)> report;
        {
            std::lock_guard lock(mutex_);
            // Reset before reporting, so that a link made inside `report` starts a timer of its
            // own.
            scheduled_ = false;
            for (LinkSlot* slot : later_) {
                slot->madeLater_ = false;
                if (!slot->optional_ && !slot->isSet() && coveredLater(*slot)) unsetNow << slot->name();
            }
            later_.clear();
            reported_ << unsetNow;
            report = report_;
        }
        if (report)
            for (const QString& name : unsetNow) report(name);
    }

private:
    static void scheduleLaterCheck() {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread()) return;
        QTimer::singleShot(0, app, [] { LinkRegistry::instance().runLaterCheck(); });
    }

    // An OfGroup group has a non-null parent by construction, so the climb ends at a Program, Own
    // or OfObject group, or at null for a null start.
    static const LinkGroup* topOf(const LinkGroup* g) {
        while (g && g->kind_ == LinkGroup::Kind::OfGroup) g = g->parent_;
        return g;
    }

    // Starts at the object itself, so a window covers its own links as well as those of its
    // descendants.
    static bool inWindows(const QObject* o, const QSet<const QObject*>& windows) {
        for (; o; o = o->parent())
            if (windows.contains(o)) return true;
        return false;
    }

    static bool covered(const LinkSlot& slot, const LinkRoots& roots, const QSet<const QObject*>& windows) {
        if (slot.programOwner_) return roots.program;
        if (slot.owner_) return inWindows(slot.owner_, windows);
        const LinkGroup* top = topOf(slot.group_);
        if (!top) return false;
        switch (top->kind_) {
        case LinkGroup::Kind::Program: return roots.program;
        // Compared by address with the topmost group: listing a nested group in the roots covers
        // nothing.
        case LinkGroup::Kind::Own: return roots.groups.contains(top);
        case LinkGroup::Kind::OfObject: return inWindows(top->owner_, windows);
        default: return false;
        }
    }

    // A later link is checked when it belongs to an object (a window built
    // at run time) or to a program-wide group.
    static bool coveredLater(const LinkSlot& slot) {
        if (slot.programOwner_ || slot.owner_) return true;
        const LinkGroup* top = topOf(slot.group_);
        // Own groups stay out, as they count only when a caller lists them in LinkRoots.
        return top && (top->kind_ == LinkGroup::Kind::Program || top->kind_ == LinkGroup::Kind::OfObject);
    }

    // Guards the members below and the list fields inside the slots.
    std::mutex mutex_;
    LinkSlot* first_ = nullptr;
    bool checkingLater_ = false;
    bool scheduled_ = false;
    std::vector<LinkSlot*> later_;
    std::function<void(const QString&)> report_;
    QStringList reported_;
};

namespace {

// typeid of the dereferenced object gives its dynamic class. If demangling fails, the mangled name
// is used.
QString typeName(const QObject* o) {
    const char* mangled = typeid(*o).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
    // __cxa_demangle allocates with malloc, so the caller frees; freeing null does nothing.
    std::free(plain);
    return name;
}

// The owner as the check names it: its class, after the class of the
// window that holds it when it is not a window itself.
QString ownerLabel(const QObject* owner) {
    // The nearest widget among the object and its parents leads to the window. A TFrame162 inside
    // a TForm94 gives "TForm94.TFrame162"; an object with no widget above it gives its class
    // alone.
    const QWidget* window = nullptr;
    for (const QObject* o = owner; o; o = o->parent()) {
        if (o->isWidgetType()) {
            window = static_cast<const QWidget*>(o)->window();
            break;
        }
    }
    if (window && window != owner) return typeName(window) + QLatin1Char('.') + typeName(owner);
    return typeName(owner);
}

} // namespace

// ------------------------------------------------------------ LinkGroup

LinkGroup::LinkGroup(const char* name, Scope scope)
    : kind_(scope == Scope::Program ? Kind::Program : Kind::Own), name_(QString::fromLatin1(name)) {}

LinkGroup::LinkGroup(const QObject* owner, const char* member)
    : kind_(owner ? Kind::OfObject : Kind::Nobody), name_(QString::fromLatin1(member)), owner_(owner) {}

LinkGroup::LinkGroup(const LinkGroup* parent, const char* member) : LinkGroup(parent, QString::fromLatin1(member)) {}

// A child of a nobody group is nobody too, so links below it are never registered.
LinkGroup::LinkGroup(const LinkGroup* parent, const QString& member)
    : kind_(parent && parent->kind_ != Kind::Nobody ? Kind::OfGroup : Kind::Nobody), name_(member), parent_(parent) {}

// Recurses up to the top group: "operation(SB)" inside "links" of a TForm77 gives
// "TForm77.links.operation(SB)".
QString LinkGroup::path() const {
    switch (kind_) {
    case Kind::Program:
    case Kind::Own: return name_;
    case Kind::OfObject: return ownerLabel(owner_) + QLatin1Char('.') + name_;
    case Kind::OfGroup: return parent_->path() + QLatin1Char('.') + name_;
    default: return {};
    }
}

// ------------------------------------------------------------- LinkSlot

LinkSlot::LinkSlot(const QObject* owner, const char* member, May may)
    : owner_(owner), member_(member), optional_(may == May::BeEmpty) {
    // A null owner leaves the link unregistered, so no check sees it. member_ keeps the pointer,
    // not a copy: the text must outlive the link, as a literal does.
    if (owner_) enter();
}

LinkSlot::LinkSlot(const LinkGroup* group, const char* member, May may)
    : group_(group), member_(member), optional_(may == May::BeEmpty) {
    if (group_ && !group_->belongsToNobody()) enter();
}

// The key is copied, so it may be made at run time; member_ stays null and name() uses key_
// instead.
LinkSlot::LinkSlot(const LinkGroup* table, const QString& key, May may)
    : group_(table), key_(key), optional_(may == May::BeEmpty) {
    if (group_ && !group_->belongsToNobody()) enter();
}

LinkSlot::LinkSlot(const char* owner, const char* member, May may)
    : programOwner_(owner), member_(member), optional_(may == May::BeEmpty) {
    enter();
}

LinkSlot::~LinkSlot() {
    // Copies and links of nobody were never entered, so they skip the lock.
    if (registered_) LinkRegistry::instance().leave(this);
}

void LinkSlot::enter() { LinkRegistry::instance().enter(this); }

QString LinkSlot::name() const {
    const QString member = QString::fromLatin1(member_);
    if (programOwner_) return QString::fromLatin1(programOwner_) + QLatin1Char('.') + member;
    if (owner_) return ownerLabel(owner_) + QLatin1Char('.') + member;
    if (!group_ || group_->belongsToNobody()) return {};
    if (group_->table_) return group_->path() + QLatin1Char('(') + key_ + QLatin1Char(')');
    return group_->path() + QLatin1Char('.') + member;
}

// -------------------------------------------------------------- the check

QStringList unsetLinks(const LinkRoots& roots) { return LinkRegistry::instance().unset(roots); }

QStringList unsetLinksOf(const QObject* window) {
    LinkRoots roots;
    roots.windows << window;
    // LinkRoots covers the program-wide links by default; here only the window's own are wanted.
    roots.program = false;
    return unsetLinks(roots);
}

void checkLinksMadeLater(std::function<void(const QString& link)> report) {
    LinkRegistry::instance().checkLater(std::move(report));
}

void stopCheckingLinksMadeLater() { LinkRegistry::instance().stopCheckingLater(); }

QStringList linksReportedLater() { return LinkRegistry::instance().reportedLater(); }

void checkLaterLinksNow() { LinkRegistry::instance().runLaterCheck(); }

} // namespace platform
