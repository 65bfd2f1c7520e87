#pragma once

class ApiRouter;

// Listing, creating, changing and removing a domain's records.
namespace RecordApi {
void registerRoutes(ApiRouter &router);
} // namespace RecordApi
