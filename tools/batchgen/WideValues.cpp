/*
 * Produces the values of the thirty-field wide set. WideValue maps a field index to a generator,
 * which draws from a fixed multilingual list, builds a numeric format or writes free text.
 * WideFieldNames and WideGermanFieldNames list the field names in the same index order. A
 * document's free text, keywords and Language field all follow one language, which LanguageOf
 * picks from the document index with its own generator, so they agree without using draws from the
 * caller's stream. Values that need several draws take them in separate statements, so the
 * caller's stream always advances in the same order.
 */
#include "tools/batchgen/WideValues.h"

#include <cstdio>

namespace {

// Words of free text per language; a document writes its texts in one language.
struct Language {
  // Written as-is as the Language field, so it must match the words in the list below.
  const char* name;
  std::vector<std::string> words;
};

// Built on first use and kept for the whole program; LanguageOf refers to these entries by
// position 0 to 6.
const std::vector<Language>& Languages() {
  static const std::vector<Language> languages = {
      {"Deutsch",
       {"Lieferung", "Rechnung", "Mahnung", "Prüfung", "Übergabe", "Änderung", "Kündigung", "Vertrag", "Anlage",
        "Schreiben", "bezüglich", "gemäß", "wurde", "bitte", "umgehend", "Rückfrage", "Abschluss", "Zahlung",
        "fällig", "überwiesen", "Gutschrift", "Straße", "größer", "Maßnahme", "Bescheid", "Einspruch", "Frist",
        "verlängert", "Kunde", "Auftrag", "Reklamation", "erledigt", "nachgereicht", "Unterlagen", "vollständig"}},
      {"Français",
       {"facture", "livraison", "réclamation", "échéance", "contrat", "résiliation", "pièce", "jointe", "reçu",
        "envoyé", "délai", "prolongé", "paiement", "avoir", "client", "commande", "vérifié", "clôturé", "à",
        "traiter", "dossier", "complété", "relance", "Écriture", "comptable", "garantie", "expédition", "retour",
        "marchandise", "conformément", "demande", "réponse", "accusé", "réception", "société"}},
      {"Polski",
       {"faktura", "dostawa", "reklamacja", "umowa", "wypowiedzenie", "płatność", "zaległość", "termin",
        "przedłużony", "klient", "zamówienie", "sprawdzono", "zamknięte", "wysłano", "otrzymano", "załącznik",
        "Łączność", "korekta", "należność", "księgowość", "żądanie", "odpowiedź", "gwarancja", "zwrot", "towaru",
        "dokumenty", "uzupełnione", "pilne", "ponaglenie", "Świadczenie", "przelew", "zaksięgowano", "spółka"}},
      {"Norsk",
       {"faktura", "levering", "reklamasjon", "avtale", "oppsigelse", "betaling", "forfall", "frist", "forlenget",
        "kunde", "bestilling", "kontrollert", "avsluttet", "sendt", "mottatt", "vedlegg", "kreditnota", "større",
        "Ørsta", "Ålesund", "tilbakemelding", "garanti", "retur", "varer", "dokumenter", "komplett", "purring",
        "overført", "bokført", "selskap", "søknad", "svar", "påminnelse", "nøkkel", "blåbær"}},
      {"Español",
       {"factura", "entrega", "reclamación", "contrato", "rescisión", "pago", "vencimiento", "plazo", "prorrogado",
        "cliente", "pedido", "revisado", "cerrado", "enviado", "recibido", "anexo", "nota", "crédito", "garantía",
        "devolución", "mercancía", "documentos", "completos", "urgente", "recordatorio", "transferencia",
        "contabilizado", "sociedad", "solicitud", "respuesta", "según", "año", "señor", "compañía"}},
      {"Ελληνικά",
       {"τιμολόγιο", "παράδοση", "παράπονο", "σύμβαση", "καταγγελία", "πληρωμή", "προθεσμία", "παράταση",
        "πελάτης", "παραγγελία", "ελέγχθηκε", "έκλεισε", "στάλθηκε", "παραλήφθηκε", "συνημμένο", "πίστωση",
        "εγγύηση", "επιστροφή", "εμπορεύματα", "έγγραφα", "πλήρη", "επείγον", "υπενθύμιση", "μεταφορά", "εταιρεία"}},
      {"日本語",
       {"請求書", "納品", "苦情", "契約", "解約", "支払い", "期限", "延長", "顧客", "注文", "確認済み", "完了",
        "送付", "受領", "添付", "返金", "保証", "返品", "商品", "書類", "至急", "督促", "振込", "会社", "回答"}},
  };
  return languages;
}

// The lists mix several scripts and multi-byte characters, unlike the sample values, so readers
// must handle UTF-8 and UTF-16 beyond Latin-1.
const std::vector<std::string> kClients = {
    "Kölner Stahlwerke GmbH", "Rheinmetall Zulieferer GmbH & Co. KG", "Bäckerei Schäfer", "Société Lyonnaise de Transports SA",
    "Crédit Agricole Régional", "Łódzkie Zakłady Tekstylne Sp. z o.o.", "Przedsiębiorstwo Budowlane Kraków S.A.",
    "Bergen Fiskeeksport AS", "Øst-Norsk Kraftverk AS", "Construcciones Zaragoza S.L.", "Compañía Ibérica de Seguros",
    "Θεσσαλονίκη Ναυτιλιακή Α.Ε.", "京都精密工業株式会社", "Hamburger Hafen Logistik AG", "Müller & Söhne KG",
    "Nordsee Werft GmbH", "Atelier Dupré", "Göteborgs Hamnbolag AB", "Wiener Versicherung AG", "Zürcher Kantonalbank",
    "Ateliers Réunis de Besançon", "Gdańska Stocznia Remontowa", "Café Größenwahn", "Tromsø Handelslag AS",
    "Sevilla Energía Solar S.A.", "Porto Vinhos Lda.", "Kraftwerk Süd GmbH", "Élevage Bréton SARL",
    "Hôtel du Lac", "Malmö Bygg AB", "Budapest Gépgyár Zrt.", "Praha Strojírny a.s.",
};
const std::vector<std::string> kPeople = {
    "Jürgen Weiß", "Renée Lefèvre", "Małgorzata Wójcik", "Øystein Håland", "José Núñez", "Γιώργος Παπαδόπουλος",
    "佐藤 花子", "Anna Schmidt", "Peter Olsen", "François Gérard", "Zoë Müller", "Bartłomiej Żak", "Åse Ødegård",
    "Ana María Peña", "Thomas Becker", "Claire Martin", "Ingrid Sæther", "Luis Gómez", "Hélène Roux", "Kai Förster",
};
const std::vector<std::string> kStreets = {
    "Hauptstraße", "Königsallee", "Rue de la Paix", "ulica Piotrkowska", "Storgata", "Calle Mayor", "Οδός Εγνατία",
    "Schloßweg", "Avenue des Champs-Élysées", "Bryggen", "Gran Vía", "Mühlenstraße", "Quai Saint-Étienne", "Długa",
};
const std::vector<std::string> kTowns = {
    "Köln", "Düsseldorf", "München", "Lyon", "Besançon", "Kraków", "Łódź", "Gdańsk", "Bergen", "Tromsø", "Zaragoza",
    "Sevilla", "Θεσσαλονίκη", "京都", "Göteborg", "Malmö", "Zürich", "Wien", "Porto", "Kiel", "Köpenick", "Kolding",
};
const std::vector<std::string> kCountries = {"Deutschland", "France", "Polska", "Norge", "España", "Ελλάδα", "日本",
                                             "Sverige", "Schweiz", "Österreich", "Portugal", "Danmark"};
const std::vector<std::string> kTeams = {"Forderungen", "Réclamations", "Księgowość", "Innkjøp", "Atención al cliente",
                                         "Recht", "Logistique", "Einkauf", "Vertrieb Nord", "Service Süd"};
const std::vector<std::string> kPriorities = {"niedrig", "normal", "hoch", "dringend", "basse", "haute", "pilne"};
const std::vector<std::string> kStatuses = {"offen", "in Bearbeitung", "erledigt", "clôturé", "en attente", "zamknięte",
                                            "avsluttet", "pendiente", "zurückgestellt", "archiviert"};
const std::vector<std::string> kChannels = {"Post", "Fax", "E-Mail", "Portal", "Kurier", "courrier", "Telefonnotiz"};
const std::vector<std::string> kCurrencies = {"EUR", "CHF", "PLN", "NOK", "SEK", "JPY", "DKK", "CZK"};
const std::vector<std::string> kProducts = {"Wärmepumpe WP-200", "Chaudière Éco 3", "Pompa ciepła Ł-15", "Varmepumpe Nord",
                                            "Caldera Solar 40", "Kühlanlage KX", "Générateur G2", "Turbina T-7"};
const std::vector<std::string> kRegions = {"Nord", "Süd", "Ost", "West", "Île-de-France", "Małopolska", "Vestland",
                                           "Aragón", "Κεντρική Μακεδονία", "関西"};
// Some answers appear twice, so those appear more often.
const std::vector<std::string> kChecked = {"ja", "nein", "oui", "non", "tak", "nie", "ja", "nei", "sí"};

// Three ints are always passed; the formats used here read at most two.
std::string Format(const char* format, int a, int b = 0, int c = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

// The document's language for its free text, drawn once per document from its number so that all
// its texts agree: mostly European languages, now and then Greek or Japanese.
const Language& LanguageOf(int index) {
  // A generator seeded only from the index, so the language of document 9 is the same for every
  // field and every run, and the caller's stream is not touched.
  Random pick(0x5A17 + static_cast<uint64_t>(index) * 7919);
  const int draw = pick.Range(0, 99);
  // The draw is split at 30, 48, 64, 76, 90 and 96: for example, 55 falls in 48..63 and picks
  // Polski, while only 96..99 pick Japanese.
  const size_t language = draw < 30 ? 0 : draw < 48 ? 1 : draw < 64 ? 2 : draw < 76 ? 3 : draw < 90 ? 4 : draw < 96 ? 5 : 6;
  return Languages()[language];
}

// Sentences of the document's language up to about `bytes` bytes.
std::string FreeText(Random& random, const Language& language, int bytes) {
  std::string text;
  // Counts bytes, not characters, so Greek and Japanese texts hold fewer words. The text can
  // overshoot the target by up to a whole sentence.
  while (static_cast<int>(text.size()) < bytes) {
    if (!text.empty()) text += ' ';
    const int words = random.Range(3, 9);
    for (int w = 0; w < words; ++w) {
      if (w > 0) text += random.Chance(12) ? ", " : " ";
      text += random.Pick(language.words);
    }
    // The ternaries are evaluated in order, so the second Chance is drawn only when the first
    // fails; the draw order stays fixed.
    text += random.Chance(80) ? "." : random.Chance(50) ? "!" : " (s. Anlage).";
  }
  return text;
}

std::string Keywords(Random& random, const Language& language) {
  std::string text;
  const int count = random.Range(3, 6);
  // Three to six words of the document's language, joined by ", "; repeats are possible.
  for (int k = 0; k < count; ++k) text += (k > 0 ? ", " : "") + random.Pick(language.words);
  return text;
}

// Draws are made one statement at a time: the order in which a call's arguments are worked out
// is the compiler's, and the set must come out the same from every build.
std::string Date(Random& random, int year) {
  const int day = random.Range(1, 28);
  const int month = random.Range(1, 12);
  // Day first, as dd.mm.yyyy; days stop at 28, so every month gives a real date.
  return Format("%02d.%02d.%d", day, month, year);
}

// Two draws joined by a format.
std::string Two(Random& random, const char* format, int low1, int high1, int low2, int high2) {
  const int first = random.Range(low1, high1);
  const int second = random.Range(low2, high2);
  return Format(format, first, second);
}

}  // namespace

// The order must match the case numbers in WideValue: index 16 is Language, index 29 is Checked.
const std::vector<std::string>& WideFieldNames() {
  static const std::vector<std::string> names = {
      "Client",   "Case",     "Contact",  "Street",   "Postcode", "Town",     "Country",     "Received", "Due",
      "Clerk",    "Team",     "Priority", "Status",   "Subject",  "Summary",  "Keywords",    "Language", "Channel",
      "Amount",   "Currency", "Account",  "Contract", "Product",  "Region",   "Approved by", "Remarks",  "Reference",
      "Archive box", "Retention", "Checked",
  };
  return names;
}

// German names in the same order as WideFieldNames, so a batch can use either list with the same
// values.
const std::vector<std::string>& WideGermanFieldNames() {
  static const std::vector<std::string> names = {
      "Mandant",  "Aktenzeichen", "Ansprechpartner", "Straße",  "PLZ",     "Ort",         "Land",      "Eingang",
      "Fällig",   "Sachbearbeiter", "Gruppe",        "Priorität", "Stand",  "Betreff",     "Kurzfassung", "Schlagwörter",
      "Sprache",  "Eingangskanal", "Betrag",         "Währung", "Konto",   "Vertrag",     "Produkt",   "Gebiet",
      "Freigabe durch", "Bemerkungen", "Referenz",   "Archivkarton", "Aufbewahrung", "Geprüft",
  };
  return names;
}

// Index is the document's position; it fixes the language, the case year and the date years, while
// all other parts come from the caller's stream.
std::string WideValue(Random& random, size_t field, int index) {
  const Language& language = LanguageOf(index);
  switch (field) {
    case 0: return random.Pick(kClients);
    // Index 9 gives "AZ-2007-000010": year 2005 + 9 % 7, then index + 1 in six digits.
    case 1: return Format("AZ-%d-%06d", 2005 + index % 7, index + 1);
    case 2: return random.Pick(kPeople);
    case 3: {
      const std::string street = random.Pick(kStreets);
      return street + " " + std::to_string(random.Range(1, 240));
    }
    case 4: return Format("%05d", random.Range(1000, 99999));
    case 5: return random.Pick(kTowns);
    case 6: return random.Pick(kCountries);
    // Due (case 8) takes a year one higher than Received (case 7), but its day and month are drawn
    // separately.
    case 7: return Date(random, 2005 + index % 7);
    case 8: return Date(random, 2006 + index % 7);
    case 9: return random.Pick(kPeople);
    case 10: return random.Pick(kTeams);
    case 11: return random.Pick(kPriorities);
    case 12: return random.Pick(kStatuses);
    // Subject, Summary, Keywords, Remarks and the Language field all come from the same LanguageOf
    // result, so they name and use one language.
    case 13: return FreeText(random, language, random.Range(20, 60));
    case 14: return FreeText(random, language, random.Range(50, 130));
    case 15: return Keywords(random, language);
    case 16: return language.name;
    case 17: return random.Pick(kChannels);
    case 18: return Two(random, "%d,%02d", 1, 250000, 0, 99);
    case 19: return random.Pick(kCurrencies);
    case 20: {
      const std::string bank = "DE" + std::to_string(random.Range(10, 99));
      // For example "DE42 3705 0123 4567": two drawn digits, a fixed group, then two four-digit
      // groups drawn in order.
      return bank + Two(random, " 3705 %04d %04d", 0, 9999, 0, 9999);
    }
    case 21: return Two(random, "V-%04d/%03d", 1, 9999, 1, 999);
    case 22: return random.Pick(kProducts);
    case 23: return random.Pick(kRegions);
    case 24: return random.Pick(kPeople);
    // Remarks are sometimes empty, depending on the Chance draw, so readers meet empty fields
    // within a line.
    case 25: return random.Chance(15) ? std::string() : FreeText(random, language, random.Range(25, 110));
    case 26: {
      // Format gets the letter codes as ints, and %c prints them as capital letters.
      const std::string letters = Two(random, "%c%c", 'A', 'Z', 'A', 'Z');
      return "REF/" + letters + "/" + std::to_string(random.Range(10000, 99999));
    }
    case 27: return Two(random, "Box %03d-%c", 1, 400, 'A', 'F');
    case 28: return std::to_string(2015 + random.Range(0, 25));
    // Covers Checked at index 29 and any higher index.
    default: return random.Pick(kChecked);
  }
}
