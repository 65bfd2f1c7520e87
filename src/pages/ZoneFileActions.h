#pragma once

#include "PageBase.h"

#include <QPointer>
#include <functional>

class ZoneImportDialog;

// The record page's zone-file buttons: export the shown domain's records as a
// master file, and import one through a preview (ZoneImportDialog).
class ZoneFileActions : public PageBase
{
    Q_OBJECT

public:
    using PageBase::PageBase;

    // Chooses the file to write (save = true) or read; an empty name cancels. The
    // default asks with Qt's own file dialog; tests set their own.
    using FileNameProvider = std::function<QString(bool save, const QString &suggested)>;
    static void setFileNameProvider(FileNameProvider provider);

    // The open import preview, if any.
    ZoneImportDialog *importDialog() const;

    // Handlers of the form's signals (MainWindow2's by-name slots forward here).
    void on_pushButton_zoneExport_clicked();
    void on_pushButton_zoneImport_clicked();

private:
    void fail(const QString &text) const;

    QPointer<ZoneImportDialog> dialog;
};
