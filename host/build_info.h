// Build identity: the texts the banner, `-v` and `system/version` show.
#pragma once

constexpr const char* DAXEL_VERSION = "2.7.8.3.1";
constexpr const char* DAXEL_BUILD_TAG = "demo18-2026-11-11";
constexpr const char* DAXEL_CORE_VERSION = "2.7.8";
constexpr const char* DAXEL_BUILD_DATE = "1-Jan-2011/16:39:07-8:00";
constexpr const char* DAXEL_PRODUCT = "View";
