#pragma once

class ApiRouter;

// Listing, creating and changing domains.
namespace DomainApi {
void registerRoutes(ApiRouter &router);
} // namespace DomainApi
