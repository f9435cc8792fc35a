/* Coefficient record of the factorized multipolar modes.
 *
 * 487 doubles in a fixed order: for every mode (l, m) with 2 <= l <= 8 and
 * 1 <= m <= l the coefficients of the phase correction delta_lm, of the
 * amplitude residual rho_lm and of the additive amplitude term f_lm, the
 * calibration slots that the waveform pipeline copies in after a fill, and the
 * eccentric block of monomial coefficients of the eccentric mode series.
 *
 * Names of slots 0-305 follow <part><l><m><power>[l]: part is delta, rho or f;
 * vN multiplies v^N with v = omega^(1/3), vhN multiplies vh^N with
 * vh^3 = H omega; a trailing l marks the coefficient multiplied by
 * eulerlog_m(v) = 0.5772156649015329 + ln(2 m v).  f33vh6 is the coefficient
 * of i vh^6 in the (3,3) additive term.  The reserved slots are never written
 * or read and stay 0.  Eccentric entries are ecc<l><m>_<n>, the coefficients
 * of monomials in x = rdot sqrt(r) and y = r^(3/2) omega.
 *
 * Whole records are cleared, saved and restored as one block of 487 doubles,
 * so the field order is part of the interface. */
#ifndef EOBWAVE_FAC_WAVEFORM_COEFFICIENTS_H
#define EOBWAVE_FAC_WAVEFORM_COEFFICIENTS_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

/* Number of double slots of the record. */
#define FAC_WAVEFORM_NUM_SLOTS 487

/* Pins down the memory layout of one flat, all-double record so that code can treat it either as
   named coefficients or as a plain block of 487 slots. The struct fixes the order, and the
   compile-time checks after it fix the total size and the offsets at the group boundaries, so a
   shifted layout stops the build. Circular-orbit coefficients come first, mode by mode, and the
   eccentric entries fill slots 306 to 486. A record has to be cleared before it is filled, because
   the eccentric fill steps leave some entries untouched. The untagged alias used in the checks
   comes in through the includes. */
struct tagFacWaveformCoefficients {
    /* mode (2,2): slots 0-25 */
    double delta22vh3;  /* 0 */
    /* Since vh^3 = H omega, this one multiplies (H omega)^2 and the vh9 entry multiplies (H
       omega)^3. With omega = 0.1 and H = 0.95, vh^6 is 0.095^2 = 0.009025, while v^6 is 0.01, so a
       vh coefficient must not be paired with v. */
    double delta22vh6;  /* 1 */
    /* Reserved fields hold their place in the layout. Deleting this one would move delta22v8 from
       byte 24 to byte 16 and pull every later field down by 8 bytes, which no longer matches
       records handled as whole blocks. */
    double reserved2;   /* 2 */
    double delta22v8;   /* 3 */
    double reserved4;   /* 4 */
    /* Fields are not sorted by power: vh9 comes before v5 and v6 here. Look a slot up by its field
       name rather than working it out from the exponent. */
    double delta22vh9;  /* 5 */
    double delta22v5;   /* 6 */
    double delta22v6;   /* 7 */
    double reserved8;   /* 8 */
    double rho22v2;     /* 9 */
    double rho22v3;     /* 10 */
    double reserved11;  /* 11 */
    double rho22v4;     /* 12 */
    double reserved13;  /* 13 */
    double rho22v5;     /* 14 */
    double reserved15;  /* 15 */
    double rho22v6;     /* 16 */
    double reserved17;  /* 17 */
    /* Partner of rho22v6: by the naming rule the full factor of v^6 is rho22v6 + rho22v6l *
       eulerlog_2(v). For m = 2 the logarithm is ln(4 v), so at v = 0.5 eulerlog is 0.5772 + 0.6931
       = 1.2704. The two partners are not neighbours, as a reserved slot sits between them. */
    double rho22v6l;    /* 18 */
    double rho22v7;     /* 19 */
    double reserved20;  /* 20 */
    double rho22v8;     /* 21 */
    double reserved22;  /* 22 */
    double rho22v8l;    /* 23 */
    double rho22v10;    /* 24 */
    /* Last slot of (2,2), starting at byte 8 * 25 = 200. There is no v9 entry in this group; the
       powers go from v8 straight to v10. */
    double rho22v10l;   /* 25 */
    /* mode (2,1): slots 26-66 */
    double delta21vh3;  /* 26 */
    double delta21vh6;  /* 27 */
    double reserved28;  /* 28 */
    /* Not a duplicate of delta21v7, which multiplies v^7 instead of vh^7. At omega = 0.125, v is
       0.5 and v^7 is 0.0078; with H = 0.9, vh^7 is about 0.0061. */
    double delta21vh7;  /* 29 */
    double reserved30;  /* 30 */
    double delta21vh9;  /* 31 */
    double delta21v5;   /* 32 */
    double delta21v7;   /* 33 */
    /* The amplitude residual of (2,1) has a slot for the first power of v, whereas that of (2,2)
       begins at v^2. The groups therefore differ in shape, and an offset inside one mode's group
       cannot be reused for another. */
    double rho21v1;     /* 34 */
    double rho21v2;     /* 35 */
    double reserved36;  /* 36 */
    double rho21v3;     /* 37 */
    double reserved38;  /* 38 */
    double rho21v4;     /* 39 */
    double reserved40;  /* 40 */
    double rho21v5;     /* 41 */
    double reserved42;  /* 42 */
    double rho21v6;     /* 43 */
    double reserved44;  /* 44 */
    double rho21v6l;    /* 45 */
    double rho21v7;     /* 46 */
    double reserved47;  /* 47 */
    /* The one logarithmic coefficient in the record that goes with an odd power; the other names
       ending in l belong to v^6, v^8 or v^10. For m = 1 the logarithm is ln(2 v), which is 0 at v
       = 0.5, so there eulerlog is just 0.5772. */
    double rho21v7l;    /* 48 */
    double reserved49;  /* 49 */
    double rho21v8;     /* 50 */
    double rho21v8l;    /* 51 */
    double rho21v10;    /* 52 */
    double rho21v10l;   /* 53 */
    double f21v1;       /* 54 */
    double reserved55;  /* 55 */
    double f21v3;       /* 56 */
    double reserved57;  /* 57 */
    double f21v4;       /* 58 */
    double f21v5;       /* 59 */
    double f21v6;       /* 60 */
    /* The trailing c is not the trailing l of the naming rule, so this is not a coefficient of
       eulerlog. The slot has its own offset check, as do the five that follow it. */
    double f21v7c;      /* 61 */
    /* This name and the four calSpare names carry no power of v, so the naming rule says nothing
       about their factor. Slots 62 to 66 are each checked on their own below, so even swapping two
       of them breaks the build. */
    double f21calE;     /* 62 */
    double calSpare1;   /* 63 */
    double calSpare2;   /* 64 */
    double calSpare3;   /* 65 */
    double calSpare4;   /* 66 */
    /* mode (3,3): slots 67-93 */
    double delta33vh3;  /* 67 */
    double delta33vh6;  /* 68 */
    double reserved69;  /* 69 */
    double delta33vh9;  /* 70 */
    double delta33v5;   /* 71 */
    double delta33v7;   /* 72 */
    double rho33v2;     /* 73 */
    double rho33v3;     /* 74 */
    double rho33v4;     /* 75 */
    double reserved76;  /* 76 */
    double rho33v5;     /* 77 */
    double reserved78;  /* 78 */
    double rho33v6;     /* 79 */
    double reserved80;  /* 80 */
    double rho33v6l;    /* 81 */
    double rho33v7;     /* 82 */
    double reserved83;  /* 83 */
    double rho33v8;     /* 84 */
    double rho33v8l;    /* 85 */
    double rho33v10;    /* 86 */
    double rho33v10l;   /* 87 */
    double f33v3;       /* 88 */
    double f33v4;       /* 89 */
    double f33v5;       /* 90 */
    double f33v6;       /* 91 */
    double reserved92;  /* 92 */
    /* Distinct from f33v6 in two ways: it goes with vh^6 = (H omega)^2 instead of v^6 = omega^2,
       and it belongs to the imaginary part of the additive term. Merging the two would lose both
       the phase and the dependence on H. */
    double f33vh6;      /* 93 */
    /* mode (3,2): slots 94-114 */
    double delta32vh3;  /* 94 */
    /* An exponent that is not a multiple of 3 needs the cube root: vh^4 is (H omega)^(4/3). With H
       omega = 0.125, vh is 0.5 and vh^4 is 0.0625. */
    double delta32vh4;  /* 95 */
    double reserved96;  /* 96 */
    double delta32vh6;  /* 97 */
    double reserved98;  /* 98 */
    double delta32vh9;  /* 99 */
    double rho32v1;     /* 100 */
    double reserved101; /* 101 */
    double rho32v2;     /* 102 */
    double reserved103; /* 103 */
    double rho32v3;     /* 104 */
    double reserved105; /* 105 */
    double rho32v4;     /* 106 */
    double reserved107; /* 107 */
    double rho32v5;     /* 108 */
    double reserved109; /* 109 */
    double rho32v6;     /* 110 */
    double reserved111; /* 111 */
    double rho32v6l;    /* 112 */
    double rho32v8;     /* 113 */
    /* The logarithm depends on m and not on l, so this entry goes with the same eulerlog_2(v) as
       the logarithmic entries of (2,2) and (4,2). */
    double rho32v8l;    /* 114 */
    /* mode (3,1): slots 115-136 */
    double delta31vh3;  /* 115 */
    double delta31vh6;  /* 116 */
    double reserved117; /* 117 */
    double delta31vh7;  /* 118 */
    double reserved119; /* 119 */
    double delta31vh9;  /* 120 */
    double delta31v5;   /* 121 */
    double rho31v2;     /* 122 */
    double rho31v3;     /* 123 */
    double rho31v4;     /* 124 */
    double reserved125; /* 125 */
    double rho31v5;     /* 126 */
    double reserved127; /* 127 */
    double rho31v6;     /* 128 */
    double reserved129; /* 129 */
    double rho31v6l;    /* 130 */
    double rho31v7;     /* 131 */
    double reserved132; /* 132 */
    double rho31v8;     /* 133 */
    double rho31v8l;    /* 134 */
    double f31v3;       /* 135 */
    /* Trailing reserved slot of the group. The offset checks name f31v3 at 135 and delta44vh3 at
       137, which leaves room for exactly one double here. */
    double reserved136; /* 136 */
    /* mode (4,4): slots 137-155 */
    double delta44vh3;  /* 137 */
    double delta44vh6;  /* 138 */
    double reserved139; /* 139 */
    double delta44v5;   /* 140 */
    /* Here v5 comes before vh9, the reverse of the order in (2,2), (2,1), (3,3) and (5,5). Code
       that walks the slots by number must not assume one pattern for all modes. */
    double delta44vh9;  /* 141 */
    double rho44v2;     /* 142 */
    double rho44v3;     /* 143 */
    double reserved144; /* 144 */
    double rho44v4;     /* 145 */
    double reserved146; /* 146 */
    double rho44v5;     /* 147 */
    double reserved148; /* 148 */
    double rho44v6;     /* 149 */
    double reserved150; /* 150 */
    double rho44v6l;    /* 151 */
    double rho44v8;     /* 152 */
    double rho44v8l;    /* 153 */
    double rho44v10;    /* 154 */
    /* For m = 4 the logarithm is ln(8 v), so at v = 0.25 eulerlog is 0.5772 + 0.6931 = 1.2704. */
    double rho44v10l;   /* 155 */
    /* mode (4,3): slots 156-169 */
    double delta43vh3;  /* 156 */
    double delta43vh4;  /* 157 */
    double reserved158; /* 158 */
    double delta43vh6;  /* 159 */
    double rho43v1;     /* 160 */
    double rho43v2;     /* 161 */
    /* The residual goes from v^2 to v^4 with no slot for v^3, and (4,1) has the same gap. The
       fourth rho field of these modes is therefore not the one for the fourth power. */
    double rho43v4;     /* 162 */
    double reserved163; /* 163 */
    double rho43v5;     /* 164 */
    double reserved165; /* 165 */
    double rho43v6;     /* 166 */
    double rho43v6l;    /* 167 */
    /* The additive term of (4,3) has this single slot, linear in v. (4,1) is laid out in the same
       way, field for field, 27 slots further on: this is slot 168 and f41v1 is slot 195. */
    double f43v1;       /* 168 */
    double reserved169; /* 169 */
    /* mode (4,2): slots 170-182 */
    double delta42vh3;  /* 170 */
    double delta42vh6;  /* 171 */
    double reserved172; /* 172 */
    double rho42v2;     /* 173 */
    double rho42v3;     /* 174 */
    double reserved175; /* 175 */
    double rho42v4;     /* 176 */
    double reserved177; /* 177 */
    double rho42v5;     /* 178 */
    double reserved179; /* 179 */
    double rho42v6;     /* 180 */
    double reserved181; /* 181 */
    double rho42v6l;    /* 182 */
    /* mode (4,1): slots 183-196 */
    double delta41vh3;  /* 183 */
    double delta41vh4;  /* 184 */
    double reserved185; /* 185 */
    double delta41vh6;  /* 186 */
    double rho41v1;     /* 187 */
    double rho41v2;     /* 188 */
    double rho41v4;     /* 189 */
    double reserved190; /* 190 */
    double rho41v5;     /* 191 */
    double reserved192; /* 192 */
    double rho41v6;     /* 193 */
    double rho41v6l;    /* 194 */
    double f41v1;       /* 195 */
    double reserved196; /* 196 */
    /* mode (5,5): slots 197-216 */
    double delta55vh3;  /* 197 */
    double delta55vh6;  /* 198 */
    /* vh9 is again placed before v5, unlike in (4,4). */
    double delta55vh9;  /* 199 */
    double delta55v5;   /* 200 */
    double rho55v2;     /* 201 */
    double rho55v3;     /* 202 */
    double reserved203; /* 203 */
    double rho55v4;     /* 204 */
    double reserved205; /* 205 */
    double rho55v5;     /* 206 */
    double reserved207; /* 207 */
    double rho55v6;     /* 208 */
    double rho55v6l;    /* 209 */
    double rho55v8;     /* 210 */
    double rho55v8l;    /* 211 */
    double rho55v10;    /* 212 */
    /* For m = 5 the logarithm is ln(10 v), so at v = 0.5 eulerlog is 0.5772 + 1.6094 = 2.1866.
       This is the last eulerlog coefficient in the record; the modes after (5,5) have none. */
    double rho55v10l;   /* 213 */
    double f55v3;       /* 214 */
    double f55v4;       /* 215 */
    /* Closes the (5,5) group. As with f21v7c, the trailing c does not mark a factor of eulerlog. */
    double f55v5c;      /* 216 */
    /* mode (5,4): slots 217-224 */
    double delta54vh3;  /* 217 */
    double delta54vh4;  /* 218 */
    double reserved219; /* 219 */
    double rho54v2;     /* 220 */
    double rho54v3;     /* 221 */
    double reserved222; /* 222 */
    double rho54v4;     /* 223 */
    double reserved224; /* 224 */
    /* mode (5,3): slots 225-232 */
    double delta53vh3;  /* 225 */
    double rho53v2;     /* 226 */
    double rho53v3;     /* 227 */
    double reserved228; /* 228 */
    double rho53v4;     /* 229 */
    double reserved230; /* 230 */
    /* (5,3) and (5,1) reach v^5, while (5,4) and (5,2) stop at v^4. In exchange the latter two
       have a vh4 phase entry, so all four groups are 8 slots long although their fields do not
       line up. */
    double rho53v5;     /* 231 */
    double reserved232; /* 232 */
    /* mode (5,2): slots 233-240 */
    double delta52vh3;  /* 233 */
    double delta52vh4;  /* 234 */
    double reserved235; /* 235 */
    double rho52v2;     /* 236 */
    double rho52v3;     /* 237 */
    double reserved238; /* 238 */
    double rho52v4;     /* 239 */
    double reserved240; /* 240 */
    /* mode (5,1): slots 241-248 */
    double delta51vh3;  /* 241 */
    double rho51v2;     /* 242 */
    double rho51v3;     /* 243 */
    double reserved244; /* 244 */
    double rho51v4;     /* 245 */
    double reserved246; /* 246 */
    double rho51v5;     /* 247 */
    double reserved248; /* 248 */
    /* mode (6,6): slots 249-254 */
    double delta66vh3;  /* 249 */
    double rho66v2;     /* 250 */
    double rho66v3;     /* 251 */
    double reserved252; /* 252 */
    double rho66v4;     /* 253 */
    double reserved254; /* 254 */
    /* mode (6,5): slots 255-258 */
    double delta65vh3;  /* 255 */
    double rho65v2;     /* 256 */
    double rho65v3;     /* 257 */
    /* For l = 6 the odd-m groups stop at v^3 and take 4 slots, while the even-m groups go on to
       v^4 and take 6. The starts are therefore unevenly spaced: 249, 255, 259, 265, 269 and 275. */
    double reserved258; /* 258 */
    /* mode (6,4): slots 259-264 */
    double delta64vh3;  /* 259 */
    double rho64v2;     /* 260 */
    double rho64v3;     /* 261 */
    double reserved262; /* 262 */
    double rho64v4;     /* 263 */
    double reserved264; /* 264 */
    /* mode (6,3): slots 265-268 */
    double delta63vh3;  /* 265 */
    double rho63v2;     /* 266 */
    double rho63v3;     /* 267 */
    double reserved268; /* 268 */
    /* mode (6,2): slots 269-274 */
    double delta62vh3;  /* 269 */
    double rho62v2;     /* 270 */
    double rho62v3;     /* 271 */
    double reserved272; /* 272 */
    double rho62v4;     /* 273 */
    double reserved274; /* 274 */
    /* mode (6,1): slots 275-278 */
    double delta61vh3;  /* 275 */
    double rho61v2;     /* 276 */
    double rho61v3;     /* 277 */
    double reserved278; /* 278 */
    /* mode (7,7): slots 279-282 */
    double delta77vh3;  /* 279 */
    double rho77v2;     /* 280 */
    double rho77v3;     /* 281 */
    double reserved282; /* 282 */
    /* mode (7,6): slot 283 */
    double rho76v2;     /* 283 */
    /* mode (7,5): slots 284-287 */
    double delta75vh3;  /* 284 */
    /* For l = 7 the odd-m modes have a phase entry, two residual entries and a reserved slot,
       while the even-m modes have only the v^2 residual. The single slots 283, 288 and 293 sit
       between the groups of four. */
    double rho75v2;     /* 285 */
    double rho75v3;     /* 286 */
    double reserved287; /* 287 */
    /* mode (7,4): slot 288 */
    double rho74v2;     /* 288 */
    /* mode (7,3): slots 289-292 */
    double delta73vh3;  /* 289 */
    double rho73v2;     /* 290 */
    double rho73v3;     /* 291 */
    double reserved292; /* 292 */
    /* mode (7,2): slot 293 */
    double rho72v2;     /* 293 */
    /* mode (7,1): slots 294-297 */
    double delta71vh3;  /* 294 */
    double rho71v2;     /* 295 */
    double rho71v3;     /* 296 */
    double reserved297; /* 297 */
    /* mode (8,8) to (8,1): slots 298-305 */
    double rho88v2;     /* 298 */
    /* The l = 8 modes run from m = 8 down to m = 1 with one entry each, so the slot is 298 + (8 -
       m): m = 7 gives 299 and m = 1 gives 305. */
    double rho87v2;     /* 299 */
    double rho86v2;     /* 300 */
    double rho85v2;     /* 301 */
    double rho84v2;     /* 302 */
    double rho83v2;     /* 303 */
    double rho82v2;     /* 304 */
    /* Last slot named by power of v. It occupies bytes 2440 to 2447, and the eccentric block
       starts at byte 2448. */
    double rho81v2;     /* 305 */
    /* (2,2) eccentric block, N0: slots 306-309 */
    double ecc22_0;     /* 306 */
    /* The number after the underscore is a running index within the mode, not a power: ecc22_n is
       slot 306 + n. It does not restart in the N2, N3 and N4 groups. On a circular Newtonian orbit
       rdot = 0 gives x = 0 and Kepler's law gives y = 1; for r = 100 and omega = 0.001, y is 1000
       * 0.001 = 1. */
    double ecc22_1;     /* 307 */
    double ecc22_2;     /* 308 */
    double ecc22_3;     /* 309 */
    /* (2,2) eccentric block, N2: slots 310-319 */
    double ecc22_4;     /* 310 */
    double ecc22_5;     /* 311 */
    double ecc22_6;     /* 312 */
    double ecc22_7;     /* 313 */
    /* Zero is a legitimate final value here: the constant fill step does not write this entry when
       called with spinAlignedFiller set. What remains is whatever the record held before, hence
       the need to clear it first. */
    double ecc22_8;     /* 314 */
    double ecc22_9;     /* 315 */
    double ecc22_10;    /* 316 */
    double ecc22_11;    /* 317 */
    double ecc22_12;    /* 318 */
    double ecc22_13;    /* 319 */
    /* (2,2) eccentric block, N3: slots 320-325 */
    double ecc22_14;    /* 320 */
    double ecc22_15;    /* 321 */
    double ecc22_16;    /* 322 */
    double ecc22_17;    /* 323 */
    double ecc22_18;    /* 324 */
    double ecc22_19;    /* 325 */
    /* (2,2) eccentric block, N4: slots 326-345 */
    double ecc22_20;    /* 326 */
    double ecc22_21;    /* 327 */
    double ecc22_22;    /* 328 */
    double ecc22_23;    /* 329 */
    double ecc22_24;    /* 330 */
    double ecc22_25;    /* 331 */
    double ecc22_26;    /* 332 */
    double ecc22_27;    /* 333 */
    double ecc22_28;    /* 334 */
    double ecc22_29;    /* 335 */
    double ecc22_30;    /* 336 */
    double ecc22_31;    /* 337 */
    double ecc22_32;    /* 338 */
    double ecc22_33;    /* 339 */
    double ecc22_34;    /* 340 */
    double ecc22_35;    /* 341 */
    double ecc22_36;    /* 342 */
    double ecc22_37;    /* 343 */
    double ecc22_38;    /* 344 */
    double ecc22_39;    /* 345 */
    /* (2,1) eccentric block, N0: slot 346 */
    double ecc21_0;     /* 346 */
    /* (2,1) eccentric block, f-term: slot 347 */
    double ecc21_1;     /* 347 */
    /* (2,1) eccentric block, N2: slots 348-353 */
    double ecc21_2;     /* 348 */
    /* ecc21_n is slot 346 + n. At exactly equal masses the fill steps skip the series of the odd-m
       modes: eta = 0.25 gives dM2 = 1 - 4 * 0.25 = 0. If a record were reused without clearing,
       the values of the previous binary would survive in these slots. */
    double ecc21_3;     /* 349 */
    double ecc21_4;     /* 350 */
    double ecc21_5;     /* 351 */
    double ecc21_6;     /* 352 */
    double ecc21_7;     /* 353 */
    /* (2,1) eccentric block, f-term: slots 354-358 */
    double ecc21_8;     /* 354 */
    /* The f-term entries of (2,1) are not contiguous: ecc21_1 sits alone at slot 347, before the
       N2 group, and the other five are at slots 354 to 358. A loop over one range would miss the
       first or run into the N2 entries. */
    double ecc21_9;     /* 355 */
    double ecc21_10;    /* 356 */
    double ecc21_11;    /* 357 */
    double ecc21_12;    /* 358 */
    /* (3,3) eccentric block, N0: slots 359-364 */
    double ecc33_0;     /* 359 */
    double ecc33_1;     /* 360 */
    double ecc33_2;     /* 361 */
    double ecc33_3;     /* 362 */
    double ecc33_4;     /* 363 */
    double ecc33_5;     /* 364 */
    /* (3,3) eccentric block, N2: slots 365-378 */
    double ecc33_6;     /* 365 */
    double ecc33_7;     /* 366 */
    double ecc33_8;     /* 367 */
    double ecc33_9;     /* 368 */
    double ecc33_10;    /* 369 */
    double ecc33_11;    /* 370 */
    double ecc33_12;    /* 371 */
    double ecc33_13;    /* 372 */
    double ecc33_14;    /* 373 */
    double ecc33_15;    /* 374 */
    double ecc33_16;    /* 375 */
    double ecc33_17;    /* 376 */
    double ecc33_18;    /* 377 */
    double ecc33_19;    /* 378 */
    /* (3,3) eccentric block, N3 (spin-eccentric part): slots 379-386 */
    double ecc33_20;    /* 379 */
    /* Entries that contain chiS or chiA are written by the spin step, which runs after the
       constant step. That step also takes the signed dM: for m1 = 1 and m2 = 3, eta is 3/16, dM2
       is 0.25 and dM is -0.5. Passing sqrt(dM2) unsigned would flip the terms odd in dM. */
    double ecc33_21;    /* 380 */
    double ecc33_22;    /* 381 */
    double ecc33_23;    /* 382 */
    double ecc33_24;    /* 383 */
    double ecc33_25;    /* 384 */
    double ecc33_26;    /* 385 */
    double ecc33_27;    /* 386 */
    /* (3,2) eccentric block, N0: slots 387-388 */
    double ecc32_0;     /* 387 */
    double ecc32_1;     /* 388 */
    /* (3,2) eccentric block, N1: slots 389-390 */
    double ecc32_2;     /* 389 */
    /* ecc32_n is slot 387 + n. As m is even, the equal-mass skip of the odd-m series does not
       apply to this mode. */
    double ecc32_3;     /* 390 */
    /* (3,2) eccentric block, N2: slots 391-396 */
    double ecc32_4;     /* 391 */
    double ecc32_5;     /* 392 */
    double ecc32_6;     /* 393 */
    double ecc32_7;     /* 394 */
    double ecc32_8;     /* 395 */
    double ecc32_9;     /* 396 */
    /* (3,1) eccentric block, N0 (evaluated, then discarded): slots 397-402 */
    double ecc31_0;     /* 397 */
    /* The results of slots 397 to 414 are dropped, yet the fields must stay. Removing these 18
       would move ecc31_18 from slot 415 to 397 and shift the rest of the record with it. */
    double ecc31_1;     /* 398 */
    double ecc31_2;     /* 399 */
    double ecc31_3;     /* 400 */
    double ecc31_4;     /* 401 */
    double ecc31_5;     /* 402 */
    /* (3,1) eccentric block, N2 (evaluated, then discarded): slots 403-414 */
    double ecc31_6;     /* 403 */
    double ecc31_7;     /* 404 */
    double ecc31_8;     /* 405 */
    double ecc31_9;     /* 406 */
    double ecc31_10;    /* 407 */
    double ecc31_11;    /* 408 */
    double ecc31_12;    /* 409 */
    double ecc31_13;    /* 410 */
    double ecc31_14;    /* 411 */
    double ecc31_15;    /* 412 */
    double ecc31_16;    /* 413 */
    double ecc31_17;    /* 414 */
    /* (3,1) eccentric block, f-term: slots 415-418 */
    double ecc31_18;    /* 415 */
    /* Unlike the N0 and N2 entries of (3,1), the four f-term entries are not marked as discarded,
       so a change to them has to be treated as a change to the mode itself. */
    double ecc31_19;    /* 416 */
    double ecc31_20;    /* 417 */
    double ecc31_21;    /* 418 */
    /* (4,4) eccentric block, N0: slots 419-427 */
    double ecc44_0;     /* 419 */
    double ecc44_1;     /* 420 */
    double ecc44_2;     /* 421 */
    double ecc44_3;     /* 422 */
    double ecc44_4;     /* 423 */
    double ecc44_5;     /* 424 */
    double ecc44_6;     /* 425 */
    double ecc44_7;     /* 426 */
    double ecc44_8;     /* 427 */
    /* (4,4) eccentric block, N2: slots 428-446 */
    double ecc44_9;     /* 428 */
    /* The index runs on from the N0 group, so ecc44_n is slot 419 + n throughout: ecc44_10 is 429
       and ecc44_27 is 446. */
    double ecc44_10;    /* 429 */
    double ecc44_11;    /* 430 */
    double ecc44_12;    /* 431 */
    double ecc44_13;    /* 432 */
    double ecc44_14;    /* 433 */
    double ecc44_15;    /* 434 */
    double ecc44_16;    /* 435 */
    double ecc44_17;    /* 436 */
    double ecc44_18;    /* 437 */
    double ecc44_19;    /* 438 */
    double ecc44_20;    /* 439 */
    double ecc44_21;    /* 440 */
    double ecc44_22;    /* 441 */
    double ecc44_23;    /* 442 */
    double ecc44_24;    /* 443 */
    double ecc44_25;    /* 444 */
    double ecc44_26;    /* 445 */
    double ecc44_27;    /* 446 */
    /* (4,3) eccentric block, N0: slots 447-450 */
    double ecc43_0;     /* 447 */
    double ecc43_1;     /* 448 */
    double ecc43_2;     /* 449 */
    double ecc43_3;     /* 450 */
    /* (4,3) eccentric block, f-term: slots 451-454 */
    double ecc43_4;     /* 451 */
    /* ecc43_n is slot 447 + n. The mode has odd m, so at dM2 == 0 its series keeps the cleared
       zeros. */
    double ecc43_5;     /* 452 */
    double ecc43_6;     /* 453 */
    double ecc43_7;     /* 454 */
    /* (4,2) eccentric block, N0 (evaluated, then discarded): slots 455-462 */
    double ecc42_0;     /* 455 */
    /* Both groups of (4,2), slots 455 to 478, are marked as discarded and there is no f-term
       group, so these 24 slots matter for the layout and not for the mode sum. */
    double ecc42_1;     /* 456 */
    double ecc42_2;     /* 457 */
    double ecc42_3;     /* 458 */
    double ecc42_4;     /* 459 */
    double ecc42_5;     /* 460 */
    double ecc42_6;     /* 461 */
    double ecc42_7;     /* 462 */
    /* (4,2) eccentric block, N2 (evaluated, then discarded): slots 463-478 */
    double ecc42_8;     /* 463 */
    double ecc42_9;     /* 464 */
    double ecc42_10;    /* 465 */
    double ecc42_11;    /* 466 */
    double ecc42_12;    /* 467 */
    double ecc42_13;    /* 468 */
    double ecc42_14;    /* 469 */
    double ecc42_15;    /* 470 */
    double ecc42_16;    /* 471 */
    double ecc42_17;    /* 472 */
    double ecc42_18;    /* 473 */
    double ecc42_19;    /* 474 */
    double ecc42_20;    /* 475 */
    double ecc42_21;    /* 476 */
    double ecc42_22;    /* 477 */
    double ecc42_23;    /* 478 */
    /* (4,1) eccentric block, N0 (evaluated, then discarded): slots 479-482 */
    double ecc41_0;     /* 479 */
    /* Only the N0 half of (4,1) is marked as discarded; the f-term entries that follow at slots
       483 to 486 are not. */
    double ecc41_1;     /* 480 */
    double ecc41_2;     /* 481 */
    double ecc41_3;     /* 482 */
    /* (4,1) eccentric block, f-term: slots 483-486 */
    double ecc41_4;     /* 483 */
    double ecc41_5;     /* 484 */
    double ecc41_6;     /* 485 */
    /* Last slot, at bytes 3888 to 3895. A field appended after it would require a new
       FAC_WAVEFORM_NUM_SLOTS and would change the length of every block copy of the record. */
    double ecc41_7;     /* 486 */
};

#ifdef __cplusplus
/* static_assert is a keyword in C++ but _Static_assert is the one in C11, so the macro lets the
   same list of checks compile in both languages. The comma inside offsetof is protected by its
   parentheses, so the preprocessor still sees two arguments. */
#define EOB_FAC_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define EOB_FAC_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Equality rules out padding as well as a missing or extra field: 487 * 8 = 3896 bytes where a
   double has 8. It cannot tell where a field was moved, which is what the offset checks are for. */
EOB_FAC_STATIC_ASSERT(sizeof(FacWaveformCoefficients) == FAC_WAVEFORM_NUM_SLOTS * sizeof(double),
                      "the coefficient record is exactly 487 doubles");
/* The offsets are written with a literal 8, so from slot 1 on they also demand an 8-byte double.
   In general the first and last named field of each group is checked; between two such ends only
   the number of doubles is fixed, so swapping rho22v2 and rho22v3 would still compile and the
   inner order must be kept by hand. */
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta22vh3) == 8 * 0, "slot 0");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho22v10l) == 8 * 25, "slot 25");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta21vh3) == 8 * 26, "slot 26");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, f21v7c) == 8 * 61, "slot 61");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, f21calE) == 8 * 62, "slot 62");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, calSpare1) == 8 * 63, "slot 63");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, calSpare2) == 8 * 64, "slot 64");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, calSpare3) == 8 * 65, "slot 65");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, calSpare4) == 8 * 66, "slot 66");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta33vh3) == 8 * 67, "slot 67");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, f33vh6) == 8 * 93, "slot 93");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta32vh3) == 8 * 94, "slot 94");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho32v8l) == 8 * 114, "slot 114");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta31vh3) == 8 * 115, "slot 115");
/* Where a group ends in a reserved slot, the check names the last real coefficient, and the start
   of the next group accounts for the reserved one. */
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, f31v3) == 8 * 135, "slot 135");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta44vh3) == 8 * 137, "slot 137");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho44v10l) == 8 * 155, "slot 155");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta43vh3) == 8 * 156, "slot 156");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, f43v1) == 8 * 168, "slot 168");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta42vh3) == 8 * 170, "slot 170");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho42v6l) == 8 * 182, "slot 182");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta41vh3) == 8 * 183, "slot 183");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, f41v1) == 8 * 195, "slot 195");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta55vh3) == 8 * 197, "slot 197");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, f55v5c) == 8 * 216, "slot 216");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta54vh3) == 8 * 217, "slot 217");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho54v4) == 8 * 223, "slot 223");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta53vh3) == 8 * 225, "slot 225");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho53v5) == 8 * 231, "slot 231");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta52vh3) == 8 * 233, "slot 233");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho52v4) == 8 * 239, "slot 239");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta51vh3) == 8 * 241, "slot 241");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho51v5) == 8 * 247, "slot 247");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta66vh3) == 8 * 249, "slot 249");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho66v4) == 8 * 253, "slot 253");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta65vh3) == 8 * 255, "slot 255");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho65v3) == 8 * 257, "slot 257");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta64vh3) == 8 * 259, "slot 259");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho64v4) == 8 * 263, "slot 263");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta63vh3) == 8 * 265, "slot 265");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho63v3) == 8 * 267, "slot 267");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta62vh3) == 8 * 269, "slot 269");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho62v4) == 8 * 273, "slot 273");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta61vh3) == 8 * 275, "slot 275");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho61v3) == 8 * 277, "slot 277");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta77vh3) == 8 * 279, "slot 279");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho77v3) == 8 * 281, "slot 281");
/* Modes with a single slot need only one check, as their first and last fields are the same. */
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho76v2) == 8 * 283, "slot 283");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta75vh3) == 8 * 284, "slot 284");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho75v3) == 8 * 286, "slot 286");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho74v2) == 8 * 288, "slot 288");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta73vh3) == 8 * 289, "slot 289");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho73v3) == 8 * 291, "slot 291");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho72v2) == 8 * 293, "slot 293");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, delta71vh3) == 8 * 294, "slot 294");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho71v3) == 8 * 296, "slot 296");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho88v2) == 8 * 298, "slot 298");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, rho81v2) == 8 * 305, "slot 305");
/* Start of the eccentric block. From here the groups inside a mode are checked too, so an entry
   moved from N0 to N2 shows up even if the mode keeps its total length. */
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc22_0) == 8 * 306, "slot 306");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc22_3) == 8 * 309, "slot 309");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc22_4) == 8 * 310, "slot 310");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc22_13) == 8 * 319, "slot 319");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc22_14) == 8 * 320, "slot 320");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc22_19) == 8 * 325, "slot 325");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc22_20) == 8 * 326, "slot 326");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc22_39) == 8 * 345, "slot 345");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc21_0) == 8 * 346, "slot 346");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc21_1) == 8 * 347, "slot 347");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc21_2) == 8 * 348, "slot 348");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc21_7) == 8 * 353, "slot 353");
/* ecc21_8 has no check of its own, but ecc21_7 at 353 and this one at 358 leave exactly four
   doubles between them, which holds the f-term group in place. */
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc21_12) == 8 * 358, "slot 358");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc33_0) == 8 * 359, "slot 359");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc33_5) == 8 * 364, "slot 364");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc33_6) == 8 * 365, "slot 365");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc33_19) == 8 * 378, "slot 378");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc33_20) == 8 * 379, "slot 379");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc33_27) == 8 * 386, "slot 386");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc32_0) == 8 * 387, "slot 387");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc32_1) == 8 * 388, "slot 388");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc32_2) == 8 * 389, "slot 389");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc32_3) == 8 * 390, "slot 390");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc32_4) == 8 * 391, "slot 391");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc32_9) == 8 * 396, "slot 396");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc31_0) == 8 * 397, "slot 397");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc31_5) == 8 * 402, "slot 402");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc31_6) == 8 * 403, "slot 403");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc31_17) == 8 * 414, "slot 414");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc31_18) == 8 * 415, "slot 415");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc31_21) == 8 * 418, "slot 418");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc44_0) == 8 * 419, "slot 419");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc44_8) == 8 * 427, "slot 427");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc44_9) == 8 * 428, "slot 428");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc44_27) == 8 * 446, "slot 446");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc43_0) == 8 * 447, "slot 447");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc43_3) == 8 * 450, "slot 450");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc43_4) == 8 * 451, "slot 451");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc43_7) == 8 * 454, "slot 454");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc42_0) == 8 * 455, "slot 455");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc42_7) == 8 * 462, "slot 462");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc42_8) == 8 * 463, "slot 463");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc42_23) == 8 * 478, "slot 478");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc41_0) == 8 * 479, "slot 479");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc41_3) == 8 * 482, "slot 482");
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc41_4) == 8 * 483, "slot 483");
/* Together with the size check this shows that nothing follows ecc41_7: 486 * 8 = 3888, plus 8
   bytes, gives the full 3896. */
EOB_FAC_STATIC_ASSERT(offsetof(FacWaveformCoefficients, ecc41_7) == 8 * 486, "slot 486");

#undef EOB_FAC_STATIC_ASSERT

#endif
