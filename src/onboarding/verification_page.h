#pragma once
// The pages of the identity-verification wizard, hosted by the account
// settings window. A page moves the wizard on through the host's page
// selector; a page's "next step" moves on only when its checks pass.
#include <QString>
#include <QWidget>
#include <functional>

class VerificationPage : public QWidget {
public:
    VerificationPage(const QString& componentName, QWidget* parent);

    // The host's page selector (the settings window's Select_Frame).
    std::function<void(const QString& frame)> selectFrame;
    // The page's checks; the page does not move on without them.
    std::function<bool()> validate;

protected:
    // Moves to `next` when the checks pass; returns whether it moved.
    bool moveOnTo(const QString& next);
};
