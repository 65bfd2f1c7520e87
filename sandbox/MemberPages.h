#pragma once

struct PageContext;

// The signed-in member's pages: overview, API access and device approval.
namespace MemberPages {
void overview(PageContext &page);
void showApiSettings(PageContext &page);
void saveApiSettings(PageContext &page);
void showDevices(PageContext &page);
void saveDevices(PageContext &page);
} // namespace MemberPages
