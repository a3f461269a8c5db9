/*
 * Holds the licence notices as one raw string and hands them out through a null-ended array of
 * pointers. The text carries its own layout: the marks at the line starts tell
 * LegalDialog::setLegalText where a rule or a heading goes. Every other line is body text and gets
 * three more blanks, so the numbered conditions, written with two, end up five blanks in. All
 * sections stand in one text, parted by rules, because setLegalText replaces the whole content of
 * the view: a section in an array entry of its own would not be added below the one shown before
 * it.
 */
#include "LegalNoticeText.h"

namespace {

// Taken from the Debian copyright files of the libraries the program links
// (libqt5core5a, libpcap0.8, libavahi-compat-libdnssd1, libx11-6).
const char kThirdPartyNotices[] = R"NOTICE(##* Tessaline
Copyright (C) Kalvex Corporation. All rights reserved.

This program uses the libraries listed below. Each is the work of its
authors and is used under the licence given with it.
##--
##* Qt 5 (Qt Core, Qt Gui, Qt Widgets, Qt Network)
Copyright (C) 2016-2020 The Qt Company Ltd. and other contributors.
License: LGPL-3

This program is free software: you can redistribute it and/or modify
it under the terms of the GNU Lesser General Public License version 3
as published by the Free Software Foundation.

This program is distributed in the hope that it will be useful,
but WITHOUT ANY WARRANTY; without even the implied warranty of
MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
GNU Lesser General Public License for more details.

On Debian systems, the complete text of the GNU Lesser General Public
License version 3 can be found in /usr/share/common-licenses/LGPL-3.
The program links the Qt libraries of the system dynamically; they can
be replaced by other builds of the same version.
##--
##* libpcap
Copyright (C) 1993-2008 The Regents of the University of California.
License: BSD-3-Clause

Redistribution and use in source and binary forms, with or without
modification, are permitted provided that the following conditions
are met:

  1. Redistributions of source code must retain the above copyright
     notice, this list of conditions and the following disclaimer.
  2. Redistributions in binary form must reproduce the above copyright
     notice, this list of conditions and the following disclaimer in the
     documentation and/or other materials provided with the
     distribution.
  3. The names of the authors may not be used to endorse or promote
     products derived from this software without specific prior
     written permission.

THIS SOFTWARE IS PROVIDED ``AS IS'' AND WITHOUT ANY EXPRESS OR
IMPLIED WARRANTIES, INCLUDING, WITHOUT LIMITATION, THE IMPLIED
WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE.
##--
##* Avahi (DNS-SD library, libdns_sd compatibility layer)
Copyright (C) the Avahi developers: Lennart Poettering, Trent Lloyd,
Sebastien Estienne, Jakub Stachowski, James Willcox, Collabora Ltd.,
David A. Wheeler, Tom Tromey, Red Hat, Inc.
License: LGPL-2.1+

This library is free software; you can redistribute it and/or
modify it under the terms of the GNU Lesser General Public
License as published by the Free Software Foundation; either
version 2 of the License, or (at your option) any later version.

This library is distributed in the hope that it will be useful,
but WITHOUT ANY WARRANTY; without even the implied warranty of
MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the GNU
Lesser General Public License for more details.

On Debian systems, the complete text of the GNU Lesser General Public
License version 2.1 can be found in /usr/share/common-licenses/LGPL-2.1.

The public header of the libdns_sd compatibility layer (dns_sd.h):
Copyright (c) 2003-2004, Apple Computer, Inc. All rights reserved.

Redistribution and use in source and binary forms, with or without
modification, are permitted provided that the following conditions are met:

  1. Redistributions of source code must retain the above copyright notice,
     this list of conditions and the following disclaimer.
  2. Redistributions in binary form must reproduce the above copyright
     notice, this list of conditions and the following disclaimer in the
     documentation and/or other materials provided with the distribution.
  3. Neither the name of Apple Computer, Inc. ("Apple") nor the names of its
     contributors may be used to endorse or promote products derived from
     this software without specific prior written permission.

THIS SOFTWARE IS PROVIDED BY APPLE AND ITS CONTRIBUTORS "AS IS" AND ANY
EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED
WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE
DISCLAIMED. IN NO EVENT SHALL APPLE OR ITS CONTRIBUTORS BE LIABLE FOR ANY
DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES
(INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES;
LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND
ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT
(INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS
SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.
##--
##* libX11
Copyright (C) 2003-2006, 2008 Jamey Sharp, Josh Triplett
Copyright (C) 2009 Red Hat, Inc.
Copyright 1990-1992, 1999, 2000, 2004, 2009, 2010 Oracle and/or its affiliates.
Copyright 1984-1994, 1998 The Open Group
License: MIT/X11

Permission is hereby granted, free of charge, to any person obtaining a
copy of this software and associated documentation files (the "Software"),
to deal in the Software without restriction, including without limitation
the rights to use, copy, modify, merge, publish, distribute, sublicense,
and/or sell copies of the Software, and to permit persons to whom the
Software is furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice (including the next
paragraph) shall be included in all copies or substantial portions of the
Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.  IN NO EVENT SHALL
THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING
FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER
DEALINGS IN THE SOFTWARE.
##--
)NOTICE";

// One entry for each text that setLegalText can show, then the null that ends the list. A further
// text goes before the null; one placed after it would not be reached by a loop that stops there.
// With the single text here such a loop runs once: entry 0 is the text, entry 1 ends it. The entry
// is a plain pointer and does not carry the text's length, so a reader depends on the zero byte
// the compiler puts after the literal, and a zero byte inside the text would cut it short.
const char *const kNotices[] = {kThirdPartyNotices, nullptr};

} // namespace

// Gives the same pointer on every call, to constant data that exists for the whole run. The caller
// owns nothing and frees nothing, and may keep the pointers as long as it likes. There is no count
// to ask for: step through the entries until one is null, and do not read past that one.
const char *const *LegalNoticeTexts()
{
    // The array turns into a pointer to its first entry here, which is why its size is lost to the
    // caller. This works only because the array has static storage; a local array would be gone on
    // return.
    return kNotices;
}
