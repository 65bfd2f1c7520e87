// The client signed in on its main window, then crashed: the login window is
// made, its fields are filled, "记住密码" is ticked and the login button is
// clicked, as a user would; once the main window has loaded the account, the
// process crashes with an invalid write. tst_secretdump reads the dump.
//
// Arguments: the service's base address and the e-mail address. The password
// comes on standard input (never in the arguments or the environment, which a
// dump holds as they were given), and this program overwrites its own copy once
// the field has it.
//
// Prints "signed-in: 1" just before the crash.

#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "User.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

__attribute__((noinline)) void crashOnMainWindow()
{
    auto *page
        = static_cast<volatile int *>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    *page = 42;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <service address> <e-mail>  (password on standard input)\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    g_user.apiBaseUrl = QString::fromLocal8Bit(argv[1]);
    g_user.siteBaseUrl = g_user.apiBaseUrl;

    MainWindow login;
    login.show();
    login.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QString::fromLocal8Bit(argv[2]));
    {
        char typed[256];
        ssize_t length = 0;
        for (ssize_t n; length < ssize_t(sizeof typed)
             && (n = read(STDIN_FILENO, typed + length, sizeof typed - length)) > 0;)
            length += n;
        while (length > 0 && (typed[length - 1] == '\n' || typed[length - 1] == '\r'))
            --length;
        login.findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))
            ->setText(QString::fromUtf8(typed, int(length)));
        explicit_bzero(typed, sizeof typed);
    }
    login.findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);
    QTimer::singleShot(0, &login,
                       [&login]() { login.findChild<QPushButton *>(QStringLiteral("pushButton"))->click(); });

    // On the main window once it shows the account and its notifications.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        MainWindow2 *main = g_mainWindow;
        if (!main || !main->isVisible() || main->ui->label->text() != g_user.email
            || main->ui->frame_loading4->isVisible())
            return;
        poll.stop();
        std::printf("signed-in: 1\n");
        std::fflush(stdout);
        crashOnMainWindow();
    });
    poll.start(50);
    QTimer::singleShot(60000, &app, []() {
        std::fprintf(stderr, "not signed in after 60 s\n");
        std::exit(3);
    });
    return app.exec();
}
