// The tabs that choose the side panel shown (the tutorial, the examples,
// and on a narrow screen the editor): one chosen at a time, by a click or
// by the arrow keys, Home and End, as a tab list is worked.  A chosen tab
// that a wider screen shows beside the others anyway (the editor) gives
// its turn to the tutorial.

const tabs = () => [...document.querySelectorAll('.tabs [role="tab"]')]
  .filter((t) => !t.hidden);

export function choose_tab(panel_id, { focus = false } = {}) {
  // The layout may give the chosen panel more room (playground.css).
  const layout = document.querySelector(".layout");
  if (layout !== null) layout.dataset.tab = panel_id;
  for (const tab of tabs()) {
    const chosen = tab.dataset.tab === panel_id;
    tab.setAttribute("aria-selected", String(chosen));
    tab.tabIndex = chosen ? 0 : -1;
    document.getElementById(tab.dataset.tab)?.classList.toggle("chosen", chosen);
    if (chosen && focus) tab.focus();
  }
}

export function chosen_tab() {
  return tabs().find((t) => t.getAttribute("aria-selected") === "true")?.dataset.tab ?? null;
}

export function setup_tabs() {
  for (const tab of tabs()) {
    tab.addEventListener("click", () => choose_tab(tab.dataset.tab));
    tab.addEventListener("keydown", (event) => {
      const shown = tabs().filter((t) => t.offsetParent !== null);
      const at = shown.indexOf(tab);
      const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: shown.length - 1 }[event.key];
      if (to === undefined) return;
      event.preventDefault();
      const next = shown[(to + shown.length) % shown.length];
      choose_tab(next.dataset.tab, { focus: true });
    });
  }
  const wide = window.matchMedia("(min-width: 60rem)");
  const fit = () => {
    if (wide.matches && chosen_tab() === "editor-panel") choose_tab("tutorial-panel");
  };
  wide.addEventListener("change", fit);
  choose_tab(chosen_tab() ?? "tutorial-panel");
  fit();
}
