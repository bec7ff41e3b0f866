#include "script/SystemVariables.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/CDynamicVariables.h"
#include "platform/SpecialFolders.h"

namespace selvane {

std::string buildDateText() {
    // __DATE__ is "Mmm dd yyyy" (day padded with a blank); the weekday is
    // computed from it.
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* date = __DATE__;
    // Starts at 1 so an unmatched month name still yields a valid index into kMonths rather than
    // an out-of-range one.
    unsigned month = 1;
    for (unsigned i = 0; i < 12; ++i) {
        if (std::strncmp(date, kMonths[i], 3) == 0) month = i + 1;
    }
    // date + 4 points at the day field, whose padding blank atoi skips; date + 7 points at the
    // four-digit year.
    const unsigned day = static_cast<unsigned>(std::atoi(date + 4));
    const int year = std::atoi(date + 7);
    // Converting the civil date to sys_days lets the standard library find the weekday; c_encoding
    // counts Sunday as 0, matching the order of kWeekdays.
    const std::chrono::weekday weekday{std::chrono::sys_days{
        std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}}};
    char text[64];
    // __TIME__ gives the build time as hh:mm:ss and is placed between the day and the year.
    std::snprintf(text, sizeof text, "%s %s %u %s %d", kWeekdays[weekday.c_encoding()], kMonths[month - 1], day,
                  __TIME__, year);
    return text;
}

std::string copyrightText() {
    return "Selvane - a visual novel run-time. Copyright (C) the Selvane developers.\n"
           "\n"
           "This program contains the following libraries:\n"
           "SDL2 - Copyright (C) 1997-2023 Sam Lantinga. zlib licence.\n"
           "zlib - Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler. zlib licence.\n"
           "libpng - Copyright (c) 1995-2022 The PNG Reference Library Authors. PNG Reference Library License v2.\n"
           "libjpeg-turbo - This software is based in part on the work of the Independent JPEG Group. "
           "Copyright (C) 1991-2020 Thomas G. Lane, Guido Vollbeding; Copyright (C) 2009-2022 D. R. Commander. "
           "IJG and BSD licences.\n"
           "libogg, libvorbis, libtheora - Copyright (c) 2002-2020 Xiph.org Foundation. BSD licence.\n"
           "FreeType - Portions of this software are copyright (C) 1996-2022 The FreeType Project "
           "(www.freetype.org). All rights reserved. FreeType License.\n"
           "Fontconfig - Copyright (C) 2000-2022 Keith Packard and others. MIT licence.\n"
           "Lua 5.1 - Copyright (C) 1994-2012 Lua.org, PUC-Rio. MIT licence.\n"
           "OpenSSL - Copyright (c) 1998-2023 The OpenSSL Project Authors. Apache License 2.0.\n"
           "libepoxy - Copyright (c) 2013-2014 Intel Corporation. MIT licence.\n"
           "{fmt} - Copyright (c) 2012-present Victor Zverovich. MIT licence.\n"
           "JSON for Modern C++ - Copyright (c) 2013-2022 Niels Lohmann. MIT licence.\n"
           "\n"
           "Permission is hereby granted, free of charge, to any person obtaining a copy of the MIT-licensed "
           "software above and associated documentation files, to deal in the software without restriction, "
           "subject to the inclusion of the above copyright notices and this permission notice in all copies "
           "or substantial portions of the software. THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF "
           "ANY KIND.\n";
}

SystemEnvironment currentSystemEnvironment() {
    // Only the version comes from the system; multi-touch is always reported false here.
    const auto [major, minor] = getWindowsVersion();
    return SystemEnvironment{major, minor, false};
}

void setSystemVariables(CSelvaneVariables& variables, const SystemEnvironment& environment) {
    const CDynamicVariables& configuration = CDynamicVariables::instance();
    variables.setInt("s.engineversion", kEngineVersion);
    variables.setString("s.builddate", buildDateText());
    variables.setInt("s.minimumsupportversion", kMinimumSupportVersion);
    variables.setInt("s.savedataversion", kSaveDataVersion);
    // The paths are copied from the configuration store at this call, so later changes to the
    // store show only after another call.
    variables.setString("s.datapath", configuration.getString("GameDataPath"));
    variables.setString("s.savepath", configuration.getString("SaveDataPath"));
    variables.setString("s.copyright", copyrightText());
    // Joined as major.minor, so the SystemEnvironment defaults give "10.0".
    variables.setString("s.windowsversion",
                        std::to_string(environment.windowsMajor) + "." + std::to_string(environment.windowsMinor));
    variables.setInt("s.windowstouch", environment.multiTouch ? 1 : 0);
    // Each status variable is reset to 0 on every call, whatever it held before.
    for (const char* status : {"s.status.automode", "s.status.commandskip", "s.status.controlskip",
                               "s.status.alreadyread", "s.status.avoid", "s.status.windowbutton",
                               "s.status.screendirection", "s.status.screendirectionprevious"}) {
        variables.setInt(status, 0);
    }
}

void setInitialVolumes(CSelvaneVariables& variables) {
    // All four get the same starting value.
    for (const char* name : {"s.bgmvol", "s.sevol", "s.videovol", "s.automodewait"}) variables.setInt(name, 1000);
}

}  // namespace selvane
