#pragma once
// A read-only document window of the registration chain (the risk disclosure
// and the privacy policy): headed sections of operator wording in a rich-text
// view and a "Close" command; placed over the legislative toolbar when that is open.
#include "platform/window_base.h"

#include <QList>
#include <QPair>

class QTextBrowser;

class DocumentWindow : public platform::WindowBase {
public:
    QTextBrowser* RichEdit1 = nullptr;
    platform::MenuEntry closeEntry;

protected:
    // `sections` are (heading, text) pairs shown under the title `heading`;
    // `openLog` is the activity-log line written when the window opens.
    DocumentWindow(const QString& formName, const QString& heading, const QList<QPair<QString, QString>>& sections,
                   const QString& openLog, QWidget* parent);
    void showEvent(QShowEvent* e) override;

private:
    QString openLog_;
};
