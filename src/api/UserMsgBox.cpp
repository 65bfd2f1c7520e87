#include "MsgBox.h"
#include "User.h"

int User::msgbox(const QString &content, const QString &title, int kind, const QString &okText,
                 const QString &cancelText)
{
    MsgBox box(nullptr, title, content, kind);
    if (!okText.isEmpty())
        box.setButtonTexts(okText, cancelText);
    return box.exec();
}
