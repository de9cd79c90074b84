#pragma once
// The swap balance toolbar (TForm109), shown modally by the hub's Open_SB
// over the Business solutions menu.
#include "products/product_toolbar.h"

class TForm109 : public ProductToolbar {
public:
    explicit TForm109(QWidget* parent = nullptr);
};
