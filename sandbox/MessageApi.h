#pragma once

class ApiRouter;

// News, announcements and the account's notifications.
namespace MessageApi {
void registerRoutes(ApiRouter &router);
} // namespace MessageApi
