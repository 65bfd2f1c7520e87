#pragma once

class ApiRouter;

// Domain groups: list, add or rename, delete, and moving a domain into a group.
namespace GroupApi {
void registerRoutes(ApiRouter &router);
} // namespace GroupApi
