// What the browser keeps for the page: whether the help has been shown, the sound's (muted, its
// volume) and the keyboard pointer's state, and the journal of the game in play.
export function stored(key) {
  try {
    return localStorage.getItem(`gambolix.${key}`);
  } catch {
    return null;
  }
}
export function store(key, value) {
  try {
    if (value === null) localStorage.removeItem(`gambolix.${key}`);
    else localStorage.setItem(`gambolix.${key}`, value);
    return true;
  } catch {
    return false;
  }
}
