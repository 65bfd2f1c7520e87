/*
 * Fetches a message's body on first use and keeps it; an empty answer is asked for again.
 */
#include "DMsg.h"

#include "User.h"

QString DMsg::fetchContent()
{
    if (content.isEmpty())
        content = g_user.getDetail(this);
    return content;
}
