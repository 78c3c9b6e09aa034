/** A full page load at /login of the page's own origin (the host answers it with the app). */
export function reloadAtLogin(): void {
  if (window.location.pathname !== '/login') {
    window.location.assign(new URL('/login', window.location.href).href);
  }
}
