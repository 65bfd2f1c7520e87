/*
 * Ties a movie to the show and hide events of one widget: the constructor applies the present
 * visibility, then eventFilter passes each change to follow.
 */
#include "MovieWhileShown.h"

#include <QEvent>
#include <QMovie>
#include <QWidget>

MovieWhileShown::MovieWhileShown(QMovie *movie, QWidget *shownBy)
    : QObject(movie)
    , movie(movie)
{
    shownBy->installEventFilter(this);
    follow(shownBy->isVisible());
}

void MovieWhileShown::attach(QMovie *movie, QWidget *shownBy)
{
    if (movie && shownBy)
        new MovieWhileShown(movie, shownBy);
}

bool MovieWhileShown::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        follow(true);
    else if (event->type() == QEvent::Hide)
        follow(false);
    return QObject::eventFilter(watched, event);
}

void MovieWhileShown::follow(bool shown)
{
    // A movie not yet started, or one that has finished, needs start(); lifting the pause alone
    // would not run it.
    if (!shown)
        movie->setPaused(true);
    else if (movie->state() == QMovie::NotRunning)
        movie->start();
    else
        movie->setPaused(false);
}
