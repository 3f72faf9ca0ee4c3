// Applies the stored language, density and theme to the root element before the first paint.
(function () {
  var root = document.documentElement;
  function read(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (_) {
      return null;
    }
  }
  var language = read('tandura-language');
  root.lang = language === 'indonesian' ? 'id' : 'en';
  var density = read('tandura-interface-density');
  root.setAttribute('data-interface-density', density === 'compact' ? 'compact' : 'comfortable');
  var theme = read('tandura-theme') || 'light';
  if (theme === 'system') {
    var dark = false;
    try {
      dark = window.matchMedia('(prefers-color-scheme: dark)').matches;
    } catch (_) {}
    theme = dark ? 'dark' : 'light';
  }
  if (theme !== 'dark') theme = 'light';
  root.classList.remove('light', 'dark');
  root.classList.add(theme);
  root.style.colorScheme = theme;
})();
