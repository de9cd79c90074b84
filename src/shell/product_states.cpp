/*
 * Ties each product to its column, its investor field and the widgets that stand for it, and works
 * out from an investor record how those widgets look. productDisplay only computes the looks;
 * applyProductDisplay carries them to the windows, using controlsOf for the names and control()
 * for the lookup. The second half answers a separate question, whether a menu product is enabled,
 * from an option switch and a key of the investor. Both halves are driven by tables, so a new
 * product starts with a new row.
 */
#include "shell/product_states.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/settings.h"
#include "platform/config.h"
#include "platform/window_base.h"

#include <QWidget>

#include <variant>

namespace products {

namespace {

struct ProductRow {
    Product product;
    const char* column;
    // A pointer to member, so that one piece of code can read or write the right field of any
    // investor through investor.*field.
    QString RInvestor::* field;
    // Menu window, its marker, entry icon and caption; then the accounts
    // overview and the address book (marker, icon, caption) when present.
    const char* menu;
    const char* menuMarker;
    const char* menuImage;
    const char* menuLabel;
    // These last six names are set together or all null: controlsOf tests only overviewMarker
    // before it uses the other five.
    const char* overviewMarker;
    const char* overviewImage;
    const char* overviewLabel;
    const char* bookMarker;
    const char* bookImage;
    const char* bookLabel;
};

// The same widget name stands for different things in different windows: Image14 is the AT picture
// in Form132 but the CA picture in Form133. A name is therefore usable only together with its
// window.
const ProductRow kRows[] = {
    {Product::AT, "c132", &RInvestor::AutomatedTradingActivated, "Form132", "Image1", "Image14", "Label21", "Image5",
     "Image14", "Label1", "Image5", "Image14", "Label1"},
    {Product::FT, "c171", &RInvestor::FreeTradingActivated, "Form133", "Image2", "Image1", "Label12", "Image11",
     "Image1", "Label12", "Image11", "Image1", "Label12"},
    {Product::CA, "c133", &RInvestor::ConsumerAccountActivated, "Form133", "Image5", "Image14", "Label21", "Image20",
     "Image21", "Label31", "Image33", "Image34", "Label37"},
    {Product::RS, "c134", &RInvestor::RegularSavingsActivated, "Form132", "Image2", "Image17", "Label22", "Image6",
     "Image17", "Label22", "Image6", "Image17", "Label22"},
    {Product::SB, "c138", &RInvestor::SwapBalanceActivated, "Form134", "Image5", "Image14", "Label21", "Image9",
     "Image2", "Label21", "Image9", "Image2", "Label21"},
    {Product::DD, "c146", &RInvestor::DepositDistributionActivated, "Form134", "Image1", "Image17", "Label22",
     "Image10", "Image4", "Label3", "Image10", "Image4", "Label3"},
    {Product::TaxAdvisor, "c165", &RInvestor::TaxAdvisorActivated, "Form120", "Image4", "Image3", "Label3", nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {Product::SF, "c154", &RInvestor::SafeBoxActivated, "Form133", "Image6", "Image3", "Label2", "Image8", "Image3",
     "Label2", "Image8", "Image3", "Label2"},
};

const ProductRow& rowOf(Product p) {
    for (const ProductRow& r : kRows)
        if (r.product == p) return r;
    // A product without a row falls back to the first one, AT, and would then drive the AT widgets
    // and field; keep a row for every product.
    return kRows[0];
}

// Gives null when the window is not found or has no child of that name, so callers must test the
// result. findChild searches nested children as well.
QWidget* control(const platform::Forms& forms, const ControlRef& ref) {
    QWidget* window = forms.byName(ref.window);
    if (!window) return nullptr;
    return window->findChild<QWidget*>(ref.name);
}

} // namespace

QString stateColumn(Product p) { return QString::fromLatin1(rowOf(p).column); }

// The reverse of stateColumn, with an exact, case-sensitive match; a column that belongs to no
// product gives nullopt.
std::optional<Product> productOfColumn(const QString& column) {
    for (const ProductRow& r : kRows)
        if (column == QLatin1String(r.column)) return r.product;
    return std::nullopt;
}

QString RInvestor::* stateField(Product p) { return rowOf(p).field; }

ProductControls controlsOf(Product p) {
    const ProductRow& r = rowOf(p);
    ProductControls c;
    const auto L = [](const char* s) { return QString::fromLatin1(s); };
    c.markers.append({L(r.menu), L(r.menuMarker)});
    c.entries.append({L(r.menu), L(r.menuImage)});
    c.entries.append({L(r.menu), L(r.menuLabel)});
    // A product with these names ends up with 3 markers and 6 entries, as AT does; TaxAdvisor
    // stops at 1 marker and 2 entries.
    if (r.overviewMarker) {
        c.markers.append({QStringLiteral("Form143"), L(r.overviewMarker)});
        c.markers.append({QStringLiteral("Form158"), L(r.bookMarker)});
        c.entries.append({QStringLiteral("Form143"), L(r.overviewImage)});
        c.entries.append({QStringLiteral("Form143"), L(r.overviewLabel)});
        c.entries.append({QStringLiteral("Form158"), L(r.bookImage)});
        c.entries.append({QStringLiteral("Form158"), L(r.bookLabel)});
    }
    return c;
}

QString feeExemptLoginKey() {
    // Trimmed, so a setting made only of blanks counts as no exemption.
    return platform::Config::current().text(QStringLiteral("accounts/fee_exempt_login"), QString()).trimmed();
}

bool isFeeExempt(const RInvestor& investor) {
    const QString exempt = feeExemptLoginKey();
    // The emptiness test comes first because an investor with an empty login would otherwise match
    // a missing setting.
    return !exempt.isEmpty() && investor.login == exempt;
}

ProductDisplay productDisplay(const RInvestor& investor, const QString& tr, const QString& exemptLoginKey) {
    ProductDisplay d;
    // An unverified investor sees no marker anywhere; the entries stay as they are.
    if (investor.IsVerified != tr || tr.isEmpty()) {
        // No value for the entries tells applyProductDisplay to leave them alone, which is
        // different from false. An empty tr ends here too, as a blank IsVerified would otherwise
        // equal it and pass for verified.
        for (ProductLook& look : d.looks) look = ProductLook{false, std::nullopt};
        return d;
    }
    for (Product p : kAllProducts) {
        if (p == Product::SF) continue;
        // An empty deciphered state counts as never activated: marker shown and entries disabled.
        // Any other text gives the opposite pair.
        const bool never = Decipher(investor.*stateField(p)).isEmpty();
        d.looks[size_t(p)] = ProductLook{never, !never};
    }
    // The order of these tests decides the result. The marker is offered only when the box is open
    // but not activated, and the fee matters only once it is activated. Either a paid fee or the
    // exempt login then enables the entries.
    ProductLook& sf = d.looks[size_t(Product::SF)];
    if (investor.Is_SF_Open != tr) {
        sf = ProductLook{false, false};  // logged in without the safe-box password
    } else if (Decipher(investor.SafeBoxActivated).isEmpty()) {
        sf = ProductLook{true, false};
    } else if (investor::monthlyFeePaid(investor)) {
        sf = ProductLook{false, true};
    } else if (!exemptLoginKey.isEmpty() && investor.login == exemptLoginKey) {
        sf = ProductLook{false, true};
    } else {
        sf = ProductLook{false, false};  // monthly fee unpaid
    }
    return d;
}

void applyProductDisplay(const ProductDisplay& display, const platform::Forms& forms) {
    for (Product p : kAllProducts) {
        const ProductLook& look = display[p];
        const ProductControls c = controlsOf(p);
        // Visibility set on a child of a hidden window is remembered by Qt and takes effect when
        // that window is shown, so this can run beforehand. Widgets that are not found are
        // skipped.
        for (const ControlRef& m : c.markers)
            if (QWidget* w = control(forms, m)) w->setVisible(look.markerShown);
        if (!look.entriesEnabled) continue;
        for (const ControlRef& e : c.entries)
            if (QWidget* w = control(forms, e)) w->setEnabled(*look.entriesEnabled);
    }
}

// Hides the marker in each window that has one and leaves the entries unchanged; a later
// applyProductDisplay may show it again.
void hideMarkers(Product p, const platform::Forms& forms) {
    for (const ControlRef& m : controlsOf(p).markers)
        if (QWidget* w = control(forms, m)) w->setVisible(false);
}

// ---- Availability ------------------------------------------------------------------------

namespace {
struct MenuRow {
    MenuProduct product;
    const char* window;
    const char* label;
    // This switch and the key below must both allow the product before availability reports it as
    // enabled.
    QString ROptions::* productSwitch;
    QString RInvestor::* key;
    const char* word;
};
const MenuRow kMenuRows[] = {
    {MenuProduct::RS, "Form132", "Label5", &ROptions::RegularSaving, &RInvestor::AK_RS_ROnly, "Regular Saving"},
    {MenuProduct::AT, "Form132", "Label6", &ROptions::AutomatedTrading, &RInvestor::AK, "Automated Trading"},
    {MenuProduct::FT, "Form133", "Label7", &ROptions::FreeTrading, &RInvestor::AK_FT_ReadTrade, "Free Trading"},
    {MenuProduct::CA, "Form133", "Label17", &ROptions::ConsumerAccount, &RInvestor::AK_CA_ReadTrade,
     "Consumer Account"},
    {MenuProduct::SF, "Form133", "Label4", &ROptions::SF, &RInvestor::AK_SF_ReadTrade, "Safe Box"},
    {MenuProduct::SB, "Form134", "Label32", &ROptions::SwapBalance, &RInvestor::AK_SB_ReadTrade, "Swap Balance"},
    {MenuProduct::DD, "Form134", "Label2", &ROptions::DD, &RInvestor::AK_DD_ReadTrade, "Deposit Distribution"},
};
const MenuRow& menuRowOf(MenuProduct p) {
    for (const MenuRow& r : kMenuRows)
        if (r.product == p) return r;
    // The fallback for a product without a row is RS here, not AT as in rowOf.
    return kMenuRows[0];
}
} // namespace

ControlRef stateLabelOf(MenuProduct p) {
    const MenuRow& r = menuRowOf(p);
    return {QString::fromLatin1(r.window), QString::fromLatin1(r.label)};
}

// Only the exact text "false" switches a product off; an empty switch counts as on. The key is
// tested for presence alone. So an empty switch with a filled key gives "enabled", while "true"
// with an empty key gives "disabled".
QString availability(MenuProduct p, const ROptions& options, const RInvestor& investor) {
    const MenuRow& r = menuRowOf(p);
    if (options.*r.productSwitch == QLatin1String("false") || (investor.*r.key).isEmpty())
        return QStringLiteral("disabled");
    return QStringLiteral("enabled");
}

QString productWord(MenuProduct p) { return QString::fromLatin1(menuRowOf(p).word); }

// Finds the names behind the two values that availability reads, by comparing member pointers with
// the field lists. A part without a match keeps its initial value.
AvailabilitySource availabilitySource(MenuProduct p) {
    const MenuRow& r = menuRowOf(p);
    AvailabilitySource source;
    for (const settings::Field& f : settings::fields()) {
        // The field is a variant; get_if gives null for members of another type, which are passed
        // over.
        const auto* member = std::get_if<QString ROptions::*>(&f.field);
        if (member && *member == r.productSwitch) source.switchKey = QString::fromLatin1(f.key);
    }
    for (const investor::ColumnField& c : investor::columnFields())
        if (c.field == r.key) source.keyColumn = QStringLiteral("c%1").arg(c.column);
    return source;
}

} // namespace products
