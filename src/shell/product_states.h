#pragma once
// The product states of the logged-in investor and how every window that
// offers a product shows them: a lock marker (shown while the product was
// never requested; a click starts its activation) and the entries that open
// the product (enabled once it was requested). Also the availability of
// each product (the menu state labels "enabled"/"disabled").
//
// The rules are plain functions over the investor record and the settings;
// applying them to the windows goes by window and control names, so the
// windows of the higher layers need not be known here.
#include "core/investor.h"
#include "core/settings.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace platform { class Forms; }

namespace products {

// The products with a state column, in the order the display treats them
// (the safe box last: it follows more rules).
enum class Product { AT, FT, CA, RS, SB, DD, TaxAdvisor, SF };
inline constexpr std::array<Product, 8> kAllProducts{Product::AT, Product::FT, Product::CA, Product::RS,
                                                     Product::SB, Product::DD, Product::TaxAdvisor, Product::SF};

// "c132", "c171", ... : the product's state column of Investors.
QString stateColumn(Product p);
// The product of a state column; nullopt for any other text.
std::optional<Product> productOfColumn(const QString& column);
// The investor field holding the product's state (as stored).
QString RInvestor::* stateField(Product p);

// One control of a window, by component names.
struct ControlRef {
    QString window;  // "Form132"
    QString name;    // "Image1"
};
// Where a product is shown: its lock markers and its entries (icon and
// caption) in the menu window, the accounts overview and the address book
// (the tax advisor only in the legislative toolbar).
struct ProductControls {
    QList<ControlRef> markers;
    QList<ControlRef> entries;
};
ProductControls controlsOf(Product p);

// How one product looks. entriesEnabled is empty when the entries keep
// their current state (an unverified investor).
struct ProductLook {
    bool markerShown = false;
    std::optional<bool> entriesEnabled;
};

struct ProductDisplay {
    std::array<ProductLook, 8> looks;  // indexed by Product
    const ProductLook& operator[](Product p) const { return looks[size_t(p)]; }
};

// The login key of the fee-exempt account (configuration "accounts/fee_exempt_login",
// enciphered); empty when none is configured (then no investor is exempt).
QString feeExemptLoginKey();
bool isFeeExempt(const RInvestor& investor);

// The product-state display for `investor`: `tr` is the enciphered "true"
// (sc.TR), `exemptLoginKey` the fee-exempt account's login key.
ProductDisplay productDisplay(const RInvestor& investor, const QString& tr, const QString& exemptLoginKey);

// Shows or hides the markers and enables or disables the entries in the
// windows of `forms` (windows or controls that do not exist are skipped).
void applyProductDisplay(const ProductDisplay& display, const platform::Forms& forms);
// Hides the lock markers of one product (after its activation request).
void hideMarkers(Product p, const platform::Forms& forms);

// ---- Availability (menu state labels) ------------------------------------------

// The seven products a menu offers (the tax advisor has no state label).
enum class MenuProduct { RS, AT, FT, CA, SF, SB, DD };
inline constexpr std::array<MenuProduct, 7> kMenuProducts{MenuProduct::RS, MenuProduct::AT, MenuProduct::FT,
                                                          MenuProduct::CA, MenuProduct::SF, MenuProduct::SB,
                                                          MenuProduct::DD};
// The menu state label of the product ("Form132", "Label5", ...).
ControlRef stateLabelOf(MenuProduct p);
// "disabled" when the product's switch in the settings is the plain "false"
// or the investor's key for it is empty; "enabled" otherwise.
QString availability(MenuProduct p, const ROptions& options, const RInvestor& investor);
// The word used in the refusal "Can not open <word> now. Your account is not verified".
QString productWord(MenuProduct p);
// Where availability() reads a product from: the settings key of its switch
// ("M_TS11") and the investor's column of its key ("c94").
struct AvailabilitySource {
    QString switchKey;
    QString keyColumn;
};
AvailabilitySource availabilitySource(MenuProduct p);

} // namespace products
