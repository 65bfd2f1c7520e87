#pragma once

#include <QObject>

class QMovie;
class QWidget;

// Runs an animation only while the widget that shows it is visible. A movie left
// running behind a hidden overlay would wake the program for every frame, for as
// long as the window is open.
class MovieWhileShown : public QObject
{
    Q_OBJECT

public:
    // Starts the movie now if the widget is visible, and from then on pauses it
    // whenever the widget is hidden (also with a parent or the window) and resumes
    // it when shown again. The watcher lives as long as the movie.
    static void attach(QMovie *movie, QWidget *shownBy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MovieWhileShown(QMovie *movie, QWidget *shownBy);
    void follow(bool shown);

    QMovie *movie;
};
