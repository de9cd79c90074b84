/*
 * Collects the windows of the forms and the database's links as roots and asks
 * platform::unsetLinks for the unset ones.
 */
#include "app/wiring_audit.h"

#include "core/database.h"
#include "platform/link.h"
#include "platform/window_base.h"

QStringList unsetLinks(platform::Forms& forms, db::Database& database) {
    platform::LinkRoots roots;
    for (const QWidget* window : forms.all()) roots.windows << window;
    roots.groups << &database.links();
    return platform::unsetLinks(roots);
}
