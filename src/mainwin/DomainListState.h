#pragma once

class QTableWidgetItem;
class QTimer;

// Bookkeeping of the domain table that lives with the main window.
struct DomainListState
{
    // Raised by every build. A build that yielded to the event loop and finds the
    // number changed when it resumes was overtaken by a newer one and stops
    // without touching the table. Builds nest like calls, so the newer build has
    // always finished by then, however many were started in between.
    int buildGeneration = 0;
    // The item painted with the hover colour; null when none.
    QTableWidgetItem *hoveredItem = nullptr;
    // The header and the hover timer are set up by the first build.
    bool tableSetUp = false;
    QTimer *hoverTimer = nullptr;
};
