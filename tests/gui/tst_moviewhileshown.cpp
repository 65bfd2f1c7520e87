// A loading animation runs only while its label can be seen.
#include "MovieWhileShown.h"

#include <QLabel>
#include <QMovie>
#include <QtTest>

class TestMovieWhileShown : public QObject
{
    Q_OBJECT

private slots:
    void followsTheLabelsVisibility();
};

void TestMovieWhileShown::followsTheLabelsVisibility()
{
    QWidget window;
    auto *overlay = new QWidget(&window);
    auto *label = new QLabel(overlay);
    // The program's own loading animation.
    auto *movie = new QMovie(QStringLiteral(":/image/image/712.GIF"), QByteArray(), label);
    QVERIFY(movie->isValid());
    label->setMovie(movie);

    // Attached while nothing is shown: the movie waits.
    MovieWhileShown::attach(movie, label);
    QCOMPARE(movie->state(), QMovie::NotRunning);

    // Each row: what is shown or hidden, then the state the movie must be in.
    const struct
    {
        QWidget *widget;
        bool show;
        QMovie::MovieState state;
    } steps[] = {
        { &window, true, QMovie::Running }, // first shown: started
        { overlay, false, QMovie::Paused }, // the overlay hidden
        { overlay, true, QMovie::Running }, // and shown again
        { &window, false, QMovie::Paused }, // the whole window hidden
        { &window, true, QMovie::Running }, //
        { label, false, QMovie::Paused }, // the label itself
        { label, true, QMovie::Running }, //
    };
    for (const auto &step : steps) {
        step.widget->setVisible(step.show);
        QCOMPARE(movie->state(), step.state);
    }
}

QTEST_MAIN(TestMovieWhileShown)
#include "tst_moviewhileshown.moc"
