/**
 * The shell opens the entry file itself ("/index.html"); the route table knows
 * that page as the home route. Answers the home address to show instead, or
 * null for any other address.
 */
export function homeAddressOfEntryFile(location: Pick<Location, 'pathname' | 'search' | 'hash'>): string | null {
  return location.pathname === '/index.html' ? `/${location.search}${location.hash}` : null;
}
