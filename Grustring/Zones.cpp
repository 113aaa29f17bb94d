/*
 * Maps the end of a link's server name to a two-letter country code, and such a code to the
 * country's name in Russian. Two parallel tables carry the data: a linear search in the code table
 * gives a row number, and the same row of the name table holds the name. A third table lists
 * generic zones, which count only for the test of whether a zone is known and give neither a code
 * nor a name. The tables are constant and the functions keep no state between calls, so the calls
 * need no set order. Text from callers is put in capitals before the search, except in the
 * known-zone test, which expects capitals already.
 */
#include "Grustring/Grustring.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "Grustring/LinkParts.h"
#include "platform/CodePage.h"

namespace Grustring {

using namespace std::string_view_literals;

// Two-letter country codes, capital letters, ascending, no repeats. UK (not
// GB) stands for the United Kingdom, and the retired codes SU, TP and YU are
// kept because old pages still use them.
constexpr ShortString zone[241] = {
    "AC"sv, "AD"sv, "AE"sv, "AF"sv, "AG"sv, "AI"sv, "AL"sv, "AM"sv, "AN"sv, "AO"sv, // 1-10
    "AQ"sv, "AR"sv, "AS"sv, "AT"sv, "AU"sv, "AW"sv, "AZ"sv, "BA"sv, "BB"sv, "BD"sv, // 11-20
    "BE"sv, "BF"sv, "BG"sv, "BH"sv, "BI"sv, "BJ"sv, "BM"sv, "BN"sv, "BO"sv, "BR"sv, // 21-30
    "BS"sv, "BT"sv, "BV"sv, "BW"sv, "BY"sv, "BZ"sv, "CA"sv, "CC"sv, "CF"sv, "CG"sv, // 31-40
    "CH"sv, "CI"sv, "CK"sv, "CL"sv, "CM"sv, "CN"sv, "CO"sv, "CR"sv, "CU"sv, "CV"sv, // 41-50
    "CX"sv, "CY"sv, "CZ"sv, "DE"sv, "DJ"sv, "DK"sv, "DM"sv, "DO"sv, "DZ"sv, "EC"sv, // 51-60
    "EE"sv, "EG"sv, "EH"sv, "ER"sv, "ES"sv, "ET"sv, "FI"sv, "FJ"sv, "FK"sv, "FM"sv, // 61-70
    "FO"sv, "FR"sv, "GA"sv, "GD"sv, "GE"sv, "GF"sv, "GG"sv, "GH"sv, "GI"sv, "GL"sv, // 71-80
    "GM"sv, "GN"sv, "GP"sv, "GQ"sv, "GR"sv, "GS"sv, "GT"sv, "GU"sv, "GW"sv, "GY"sv, // 81-90
    "HK"sv, "HM"sv, "HN"sv, "HR"sv, "HT"sv, "HU"sv, "ID"sv, "IE"sv, "IL"sv, "IM"sv, // 91-100
    "IO"sv, "IQ"sv, "IR"sv, "IS"sv, "IT"sv, "JE"sv, "JM"sv, "JO"sv, "JP"sv, "KE"sv, // 101-110
    "KG"sv, "KH"sv, "KI"sv, "KM"sv, "KN"sv, "KP"sv, "KR"sv, "KW"sv, "KY"sv, "KZ"sv, // 111-120
    "LA"sv, "LB"sv, "LC"sv, "LI"sv, "LK"sv, "LR"sv, "LS"sv, "LT"sv, "LU"sv, "LV"sv, // 121-130
    "LY"sv, "MA"sv, "MC"sv, "MD"sv, "MG"sv, "MH"sv, "MK"sv, "ML"sv, "MM"sv, "MN"sv, // 131-140
    "MO"sv, "MP"sv, "MQ"sv, "MR"sv, "MS"sv, "MT"sv, "MU"sv, "MV"sv, "MW"sv, "MX"sv, // 141-150
    "MY"sv, "MZ"sv, "NA"sv, "NC"sv, "NE"sv, "NF"sv, "NG"sv, "NI"sv, "NL"sv, "NO"sv, // 151-160
    "NP"sv, "NR"sv, "NU"sv, "NZ"sv, "OM"sv, "PA"sv, "PE"sv, "PF"sv, "PG"sv, "PH"sv, // 161-170
    "PK"sv, "PL"sv, "PM"sv, "PN"sv, "PR"sv, "PS"sv, "PT"sv, "PW"sv, "PY"sv, "QA"sv, // 171-180
    "RE"sv, "RO"sv, "RU"sv, "RW"sv, "SA"sv, "SB"sv, "SC"sv, "SD"sv, "SE"sv, "SG"sv, // 181-190
    "SH"sv, "SI"sv, "SJ"sv, "SK"sv, "SL"sv, "SM"sv, "SN"sv, "SO"sv, "SR"sv, "ST"sv, // 191-200
    "SU"sv, "SV"sv, "SZ"sv, "TC"sv, "TD"sv, "TF"sv, "TG"sv, "TH"sv, "TJ"sv, "TK"sv, // 201-210
    "TM"sv, "TN"sv, "TO"sv, "TP"sv, "TR"sv, "TT"sv, "TV"sv, "TW"sv, "TZ"sv, "UA"sv, // 211-220
    "UG"sv, "UK"sv, "UM"sv, "US"sv, "UY"sv, "UZ"sv, "VA"sv, "VC"sv, "VE"sv, "VG"sv, // 221-230
    "VI"sv, "VN"sv, "VU"sv, "WF"sv, "WS"sv, "YE"sv, "YT"sv, "YU"sv, "ZA"sv, "ZM"sv, // 231-240
    "ZW"sv,                                                                         // 241
};

// The country or territory of each code, in Russian, Windows-1251; row k
// belongs to zone[k]. GF and GY share one name on purpose.
constexpr ShortString state[241] = {
    Cp1251(u8"Остров Вознесения"),                           // 1 AC
    Cp1251(u8"Андорра"),                                     // 2 AD
    Cp1251(u8"Объединенные Арабские Эмираты"),               // 3 AE
    Cp1251(u8"Афганистан"),                                  // 4 AF
    Cp1251(u8"Антигуа и Барбуда"),                           // 5 AG
    Cp1251(u8"Ангилья"),                                     // 6 AI
    Cp1251(u8"Албания"),                                     // 7 AL
    Cp1251(u8"Армения"),                                     // 8 AM
    Cp1251(u8"Антильские острова (Нидерланд.)"),             // 9 AN
    Cp1251(u8"Ангола"),                                      // 10 AO
    Cp1251(u8"Антарктида"),                                  // 11 AQ
    Cp1251(u8"Аргентина"),                                   // 12 AR
    Cp1251(u8"Американское Самоа"),                          // 13 AS
    Cp1251(u8"Австрия"),                                     // 14 AT
    Cp1251(u8"Австралия"),                                   // 15 AU
    Cp1251(u8"Аруба"),                                       // 16 AW
    Cp1251(u8"Азербайджан"),                                 // 17 AZ
    Cp1251(u8"Босния и Герцеговина"),                        // 18 BA
    Cp1251(u8"Барбадос"),                                    // 19 BB
    Cp1251(u8"Бангладеш"),                                   // 20 BD
    Cp1251(u8"Бельгия"),                                     // 21 BE
    Cp1251(u8"Буркина-Фасо"),                                // 22 BF
    Cp1251(u8"Болгария"),                                    // 23 BG
    Cp1251(u8"Бахрейн"),                                     // 24 BH
    Cp1251(u8"Бурунди"),                                     // 25 BI
    Cp1251(u8"Бенин"),                                       // 26 BJ
    Cp1251(u8"Бермудские острова"),                          // 27 BM
    Cp1251(u8"Бруней"),                                      // 28 BN
    Cp1251(u8"Боливия"),                                     // 29 BO
    Cp1251(u8"Бразилия"),                                    // 30 BR
    Cp1251(u8"Багамские острова"),                           // 31 BS
    Cp1251(u8"Бутан"),                                       // 32 BT
    Cp1251(u8"Остров Буве"),                                 // 33 BV
    Cp1251(u8"Ботсвана"),                                    // 34 BW
    Cp1251(u8"Беларусь"),                                    // 35 BY
    Cp1251(u8"Белиз"),                                       // 36 BZ
    Cp1251(u8"Канада"),                                      // 37 CA
    Cp1251(u8"Кокосовые острова"),                           // 38 CC
    Cp1251(u8"Центральноафриканская Республика"),            // 39 CF
    Cp1251(u8"Конго"),                                       // 40 CG
    Cp1251(u8"Швейцария"),                                   // 41 CH
    Cp1251(u8"Кот-д'Ивуар"),                                 // 42 CI
    Cp1251(u8"Острова Кука"),                                // 43 CK
    Cp1251(u8"Чили"),                                        // 44 CL
    Cp1251(u8"Камерун"),                                     // 45 CM
    Cp1251(u8"Китай"),                                       // 46 CN
    Cp1251(u8"Колумбия"),                                    // 47 CO
    Cp1251(u8"Коста-Рика"),                                  // 48 CR
    Cp1251(u8"Куба"),                                        // 49 CU
    Cp1251(u8"Кабо-Верде"),                                  // 50 CV
    Cp1251(u8"Остров Рождества"),                            // 51 CX
    Cp1251(u8"Кипр"),                                        // 52 CY
    Cp1251(u8"Чехия"),                                       // 53 CZ
    Cp1251(u8"Германия"),                                    // 54 DE
    Cp1251(u8"Джибути"),                                     // 55 DJ
    Cp1251(u8"Дания"),                                       // 56 DK
    Cp1251(u8"Доминика"),                                    // 57 DM
    Cp1251(u8"Доминиканская Республика"),                    // 58 DO
    Cp1251(u8"Алжир"),                                       // 59 DZ
    Cp1251(u8"Эквадор"),                                     // 60 EC
    Cp1251(u8"Эстония"),                                     // 61 EE
    Cp1251(u8"Египет"),                                      // 62 EG
    Cp1251(u8"Западная Сахара"),                             // 63 EH
    Cp1251(u8"Эритрея"),                                     // 64 ER
    Cp1251(u8"Испания"),                                     // 65 ES
    Cp1251(u8"Эфиопия"),                                     // 66 ET
    Cp1251(u8"Финляндия"),                                   // 67 FI
    Cp1251(u8"Фиджи"),                                       // 68 FJ
    Cp1251(u8"Фолклендские острова"),                        // 69 FK
    Cp1251(u8"Микронезия"),                                  // 70 FM
    Cp1251(u8"Фарерские острова"),                           // 71 FO
    Cp1251(u8"Франция"),                                     // 72 FR
    Cp1251(u8"Габон"),                                       // 73 GA
    Cp1251(u8"Гренада"),                                     // 74 GD
    Cp1251(u8"Грузия"),                                      // 75 GE
    Cp1251(u8"Гвиана"),                                      // 76 GF
    Cp1251(u8"Гернси"),                                      // 77 GG
    Cp1251(u8"Гана"),                                        // 78 GH
    Cp1251(u8"Гибралтар"),                                   // 79 GI
    Cp1251(u8"Гренландия"),                                  // 80 GL
    Cp1251(u8"Гамбия"),                                      // 81 GM
    Cp1251(u8"Гвинея"),                                      // 82 GN
    Cp1251(u8"Гваделупа"),                                   // 83 GP
    Cp1251(u8"Экваториальная Гвинея"),                       // 84 GQ
    Cp1251(u8"Греция"),                                      // 85 GR
    Cp1251(u8"Южная Георгия и Южные Сандвичевы острова"),    // 86 GS
    Cp1251(u8"Гватемала"),                                   // 87 GT
    Cp1251(u8"Гуам"),                                        // 88 GU
    Cp1251(u8"Гвинея-Бисау"),                                // 89 GW
    Cp1251(u8"Гвиана"),                                      // 90 GY
    Cp1251(u8"Гонконг"),                                     // 91 HK
    Cp1251(u8"Острова Херд и Макдональд"),                   // 92 HM
    Cp1251(u8"Гондурас"),                                    // 93 HN
    Cp1251(u8"Хорватия"),                                    // 94 HR
    Cp1251(u8"Гаити"),                                       // 95 HT
    Cp1251(u8"Венгрия"),                                     // 96 HU
    Cp1251(u8"Индонезия"),                                   // 97 ID
    Cp1251(u8"Ирландия"),                                    // 98 IE
    Cp1251(u8"Израиль"),                                     // 99 IL
    Cp1251(u8"Остров Мэн"),                                  // 100 IM
    Cp1251(u8"Британская Индийская и Океанская Территория"), // 101 IO
    Cp1251(u8"Ирак"),                                        // 102 IQ
    Cp1251(u8"Иран"),                                        // 103 IR
    Cp1251(u8"Исландия"),                                    // 104 IS
    Cp1251(u8"Италия"),                                      // 105 IT
    Cp1251(u8"Джерси"),                                      // 106 JE
    Cp1251(u8"Ямайка"),                                      // 107 JM
    Cp1251(u8"Иордания"),                                    // 108 JO
    Cp1251(u8"Япония"),                                      // 109 JP
    Cp1251(u8"Кения"),                                       // 110 KE
    Cp1251(u8"Киргизия"),                                    // 111 KG
    Cp1251(u8"Камбоджа"),                                    // 112 KH
    Cp1251(u8"Кирибати"),                                    // 113 KI
    Cp1251(u8"Коморские острова"),                           // 114 KM
    Cp1251(u8"Сент-Китс и Невис"),                           // 115 KN
    Cp1251(u8"Северная Корея (КНДР)"),                       // 116 KP
    Cp1251(u8"Республика Корея"),                            // 117 KR
    Cp1251(u8"Кувейт"),                                      // 118 KW
    Cp1251(u8"Каймановы острова"),                           // 119 KY
    Cp1251(u8"Казахстан"),                                   // 120 KZ
    Cp1251(u8"Лаос"),                                        // 121 LA
    Cp1251(u8"Ливан"),                                       // 122 LB
    Cp1251(u8"Сент-Люсия"),                                  // 123 LC
    Cp1251(u8"Лихтенштейн"),                                 // 124 LI
    Cp1251(u8"Шри-Ланка"),                                   // 125 LK
    Cp1251(u8"Либерия"),                                     // 126 LR
    Cp1251(u8"Лесото"),                                      // 127 LS
    Cp1251(u8"Литва"),                                       // 128 LT
    Cp1251(u8"Люксембург"),                                  // 129 LU
    Cp1251(u8"Латвия"),                                      // 130 LV
    Cp1251(u8"Ливия"),                                       // 131 LY
    Cp1251(u8"Марокко"),                                     // 132 MA
    Cp1251(u8"Монако"),                                      // 133 MC
    Cp1251(u8"Молдова"),                                     // 134 MD
    Cp1251(u8"Мадагаскар"),                                  // 135 MG
    Cp1251(u8"Маршалловы острова"),                          // 136 MH
    Cp1251(u8"Македония"),                                   // 137 MK
    Cp1251(u8"Мали"),                                        // 138 ML
    Cp1251(u8"Мьянма"),                                      // 139 MM
    Cp1251(u8"Монголия"),                                    // 140 MN
    Cp1251(u8"Макао"),                                       // 141 MO
    Cp1251(u8"Северные Марианские острова"),                 // 142 MP
    Cp1251(u8"Мартиника"),                                   // 143 MQ
    Cp1251(u8"Мавритания"),                                  // 144 MR
    Cp1251(u8"Монтсеррат"),                                  // 145 MS
    Cp1251(u8"Мальта"),                                      // 146 MT
    Cp1251(u8"Маврикий"),                                    // 147 MU
    Cp1251(u8"Мальдивы"),                                    // 148 MV
    Cp1251(u8"Малави"),                                      // 149 MW
    Cp1251(u8"Мексика"),                                     // 150 MX
    Cp1251(u8"Малайзия"),                                    // 151 MY
    Cp1251(u8"Мозамбик"),                                    // 152 MZ
    Cp1251(u8"Намибия"),                                     // 153 NA
    Cp1251(u8"Новая Каледония"),                             // 154 NC
    Cp1251(u8"Нигер"),                                       // 155 NE
    Cp1251(u8"Остров Норфолк"),                              // 156 NF
    Cp1251(u8"Нигерия"),                                     // 157 NG
    Cp1251(u8"Никарагуа"),                                   // 158 NI
    Cp1251(u8"Нидерланды"),                                  // 159 NL
    Cp1251(u8"Норвегия"),                                    // 160 NO
    Cp1251(u8"Непал"),                                       // 161 NP
    Cp1251(u8"Науру"),                                       // 162 NR
    Cp1251(u8"Нюи"),                                         // 163 NU
    Cp1251(u8"Новая Зеландия"),                              // 164 NZ
    Cp1251(u8"Оман"),                                        // 165 OM
    Cp1251(u8"Панама"),                                      // 166 PA
    Cp1251(u8"Перу"),                                        // 167 PE
    Cp1251(u8"Французская Полинезия"),                       // 168 PF
    Cp1251(u8"Папуа - Новая Гвинея"),                        // 169 PG
    Cp1251(u8"Филиппины"),                                   // 170 PH
    Cp1251(u8"Пакистан"),                                    // 171 PK
    Cp1251(u8"Польша"),                                      // 172 PL
    Cp1251(u8"Сен-Пьер и Микелон"),                          // 173 PM
    Cp1251(u8"Питкэрн"),                                     // 174 PN
    Cp1251(u8"Пуэрто-Рико"),                                 // 175 PR
    Cp1251(u8"Палестинские территории"),                     // 176 PS
    Cp1251(u8"Португалия"),                                  // 177 PT
    Cp1251(u8"Палау"),                                       // 178 PW
    Cp1251(u8"Парагвай"),                                    // 179 PY
    Cp1251(u8"Катар"),                                       // 180 QA
    Cp1251(u8"Реюньон"),                                     // 181 RE
    Cp1251(u8"Румыния"),                                     // 182 RO
    Cp1251(u8"Российская Федерация"),                        // 183 RU
    Cp1251(u8"Руанда"),                                      // 184 RW
    Cp1251(u8"Саудовская Аравия"),                           // 185 SA
    Cp1251(u8"Соломоновы острова"),                          // 186 SB
    Cp1251(u8"Сейшельские острова"),                         // 187 SC
    Cp1251(u8"Судан"),                                       // 188 SD
    Cp1251(u8"Швеция"),                                      // 189 SE
    Cp1251(u8"Сингапур"),                                    // 190 SG
    Cp1251(u8"Остров Святой Елены"),                         // 191 SH
    Cp1251(u8"Словения"),                                    // 192 SI
    Cp1251(u8"Шпицберген и Ян-Майен"),                       // 193 SJ
    Cp1251(u8"Словакия"),                                    // 194 SK
    Cp1251(u8"Сьерра-Леоне"),                                // 195 SL
    Cp1251(u8"Сан-Марино"),                                  // 196 SM
    Cp1251(u8"Сенегал"),                                     // 197 SN
    Cp1251(u8"Сомали"),                                      // 198 SO
    Cp1251(u8"Суринам"),                                     // 199 SR
    Cp1251(u8"Сан-Томе и Принсипи"),                         // 200 ST
    Cp1251(u8"Территории бывшего СССР"),                     // 201 SU
    Cp1251(u8"Сальвадор"),                                   // 202 SV
    Cp1251(u8"Свазиленд"),                                   // 203 SZ
    Cp1251(u8"Острова Теркс и Кайкос"),                      // 204 TC
    Cp1251(u8"Чад"),                                         // 205 TD
    Cp1251(u8"Французские Южные территории"),                // 206 TF
    Cp1251(u8"Того"),                                        // 207 TG
    Cp1251(u8"Таиланд"),                                     // 208 TH
    Cp1251(u8"Таджикистан"),                                 // 209 TJ
    Cp1251(u8"Токелау"),                                     // 210 TK
    Cp1251(u8"Туркменистан"),                                // 211 TM
    Cp1251(u8"Тунис"),                                       // 212 TN
    Cp1251(u8"Тонга"),                                       // 213 TO
    Cp1251(u8"Восточный Тимор"),                             // 214 TP
    Cp1251(u8"Турция"),                                      // 215 TR
    Cp1251(u8"Тринидад и Тобаго"),                           // 216 TT
    Cp1251(u8"Тувалу"),                                      // 217 TV
    Cp1251(u8"Тайвань"),                                     // 218 TW
    Cp1251(u8"Танзания"),                                    // 219 TZ
    Cp1251(u8"Украина"),                                     // 220 UA
    Cp1251(u8"Уганда"),                                      // 221 UG
    Cp1251(u8"Великобритания"),                              // 222 UK
    Cp1251(u8"Внешние малые острова США"),                   // 223 UM
    Cp1251(u8"Соединенные Штаты Америки"),                   // 224 US
    Cp1251(u8"Уругвай"),                                     // 225 UY
    Cp1251(u8"Узбекистан"),                                  // 226 UZ
    Cp1251(u8"Ватикан"),                                     // 227 VA
    Cp1251(u8"Сент-Винсент и Гренадины"),                    // 228 VC
    Cp1251(u8"Венесуэла"),                                   // 229 VE
    Cp1251(u8"Виргинские острова (Британские)"),             // 230 VG
    Cp1251(u8"Виргинские острова (США)"),                    // 231 VI
    Cp1251(u8"Вьетнам"),                                     // 232 VN
    Cp1251(u8"Вануату"),                                     // 233 VU
    Cp1251(u8"Уоллис и Футуна"),                             // 234 WF
    Cp1251(u8"Самоа"),                                       // 235 WS
    Cp1251(u8"Йемен"),                                       // 236 YE
    Cp1251(u8"Майотта"),                                     // 237 YT
    Cp1251(u8"Югославия"),                                   // 238 YU
    Cp1251(u8"Южно-Африканская Республика"),                 // 239 ZA
    Cp1251(u8"Замбия"),                                      // 240 ZM
    Cp1251(u8"Зимбабве"),                                    // 241 ZW
};

// Generic zones.
constexpr ShortString Domain[14] = {
    "COM"sv, "NET"sv, "ORG"sv, "INFO"sv, "BIZ"sv, "INT"sv, "EDU"sv,
    "GOV"sv, "MIL"sv, "NAME"sv, "MUSEUM"sv, "PRO"sv, "AERO"sv, "COOP"sv,
};

namespace {

// Index of the entry of `zone` equal to `code`, or -1.
int FindZone(std::string_view code)
{
    // Compares whole entries byte by byte, so the case and the length must both match: "RU" is
    // found, while "ru", "RUS", ".RU" and an empty code are not. The scan goes from the first row
    // to the last and does not rely on the ascending order. Since no code is repeated, the first
    // match is also the sole one. Replacing this with a binary search would make the order of the
    // table a condition for right answers.
    const auto* it = std::find_if(std::begin(zone), std::end(zone),
                                  [code](const ShortString& z) { return z.view() == code; });
    // The distance from the start of the table is a zero-based index from 0 to 240, one less than
    // the row number written beside the entries: "AC" in row 1 gives 0 and "RU" in row 183 gives
    // 182. Because 0 is a real hit, callers must test for a negative value and not for zero. The
    // end pointer means that nothing matched, and it is turned into -1 here so that it is not
    // mistaken for index 241, one past the last entry.
    return it == std::end(zone) ? -1 : static_cast<int>(it - std::begin(zone));
}

} // namespace

// Tells whether the text is a country code or a generic zone. The caller must pass capitals
// without a leading dot, because nothing is converted or trimmed here: "RU" and "COM" give true,
// while "com", ".COM" and an empty text give false. "GB" gives false too, as the country table has
// "UK" in its place. A true result does not mean that GetZone would return the zone, since that
// function searches the country codes alone.
bool detail::IsKnownZone(std::string_view upper)
{
    // One predicate serves both tables, so they cannot drift apart in how they compare. The view
    // is captured by value, which copies a pointer and a length but not the characters. That is
    // enough here because the lambda is used up before the function returns, while the caller's
    // text is still alive.
    auto equal = [upper](const ShortString& z) { return z.view() == upper; };
    // The generic zones are scanned only when no country code matches. The order affects the work
    // and not the answer, as the country codes have two letters and the shortest generic zone has
    // three, so no text can be in both tables. A miss costs 241 + 14 = 255 comparisons. The bounds
    // come from the arrays themselves, so a table that changes its size needs no change here.
    return std::any_of(std::begin(zone), std::end(zone), equal) ||
           std::any_of(std::begin(Domain), std::end(Domain), equal);
}

// Narrows the link step by step to the last part of its server name and looks that up among the
// country codes. For a server that ends in ".ru" the result is "RU", whatever the case in the
// link. The result is kNone when the link is empty, when no extension is found, or when the
// extension is not in the country table. The last case takes in the generic zones: ".com" gives
// kNone although IsKnownZone accepts "COM".
ShortString GetZone(const AnsiString& link)
{
    // An empty link has the same answer as a link without a country code. It is settled here,
    // before any helper runs, so DelHttp is not called with an empty text from this function.
    if (link.empty())
        return ShortString(kNone);
    const AnsiString rest = DelHttp(link);
    // Only the first 255 bytes after DelHttp are looked at: in a text of 300 bytes, bytes 0 to 254
    // count, and a slash or an extension further on is not seen. A shorter text is taken whole,
    // and starting at 0 is valid even when DelHttp leaves nothing. The conversion to a view comes
    // before substr so that no shortened copy is made; a copy would be a temporary that dies with
    // this statement.
    const std::string_view server = detail::CutAt(std::string_view(rest).substr(0, 255), "/");
    // The extension is sought in what the cut left and not in the whole link, so that a dot in the
    // path, as in page.html, is not taken for the start of a zone.
    const std::string_view extension = detail::Extension(server);
    // This test must stay ahead of the substr(1) below, which throws std::out_of_range on an empty
    // view because position 1 lies past its end. One character is already enough: substr(1) then
    // gives an empty text, which matches no code and ends in kNone as well.
    if (extension.empty())
        return ShortString(kNone);
    // The first character of the extension is dropped because the table holds bare codes, and the
    // rest is put in capitals because FindZone compares exactly: ".ru" becomes "ru", then "RU",
    // and k is 182. The converted text need not be stored, as a temporary lives until the end of
    // the full expression and FindZone hands back a number, not a view.
    const int k = FindZone(platform::UpperCase(extension.substr(1)));
    // The sign is checked before k is used, since -1 is not a valid index. What is returned is the
    // table's entry and not the link's own spelling, so a code found here is in capitals, and
    // ZoneToState will find it again through the same search.
    return k < 0 ? ShortString(kNone) : zone[k];
}

// Gives the name that stands in the same row as the code. The row number is the sole tie between
// the two tables, so a code added to or removed from one needs the same change at the same place
// in the other; otherwise each later code would get its neighbour's name. For "uk" the index is
// 221, which is row 222 in both tables. Codes outside the country table, such as "GB" or "COM",
// give kNone.
ShortString ZoneToState(const ShortString& code)
{
    // Capitals are made here too, so a code typed by hand in small letters works as well as one
    // from GetZone. Unlike there, no leading character is dropped: "ru" is found, but ".ru" is
    // not.
    const int k = FindZone(platform::UpperCase(code.view()));
    // An index found in the code table is also valid here because both arrays are declared with
    // 241 entries. The name comes back as Windows-1251 bytes, one for each letter, so a caller
    // that needs UTF-8 or Unicode must convert it. The way back from a name to a code is not
    // unique: "GF" and "GY" give the same text.
    return k < 0 ? ShortString(kNone) : state[k];
}

} // namespace Grustring
