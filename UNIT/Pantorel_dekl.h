/*
 * Field tags for call messages, separated by tabs. SZ_WYNIK_FUN_PLUS and SZ_NZW_PARAM_PLUS are the
 * RS and PR tags with the separator already attached.
 */
#pragma once
// Wire constants of the remote call protocol.
#include <cstdint>

constexpr char SZ_ZNAK__SEPARACJI = '\t';
constexpr const char* SZ_NAZWA_FUNKCJI = "NF";
constexpr const char* SZ_LICZ_PARAM = "LP";
constexpr const char* SZ_NAZWA_PARAM = "PR";
constexpr const char* SZ_TYP_PARAM = "TP";
constexpr const char* SZ_WART_PARAM = "WP";
constexpr const char* SZ_WYNIK_FUNKCJI = "RS";
constexpr const char* SZ_WYNIK_FUN_PLUS = "\tRS\t";
constexpr const char* SZ_NZW_PARAM_PLUS = "PR\t";

constexpr int32_t I_WersjaProtokoluWirmax = 2;
