#pragma once
// The deposit distribution toolbar (TForm121), shown modally by the hub's
// Open_DD over the Business solutions menu.
#include "products/product_toolbar.h"

class TForm121 : public ProductToolbar {
public:
    explicit TForm121(QWidget* parent = nullptr);
    // Run after a matched code for "DD": asks for the expected deposit and
    // starts the request worker. Returns whether it started; nothing starts
    // until the deposit-distribution requests are built on this window.
    bool InsertRequest();
};
