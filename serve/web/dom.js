// Small helpers for building the page: elements by id, new elements with
// their properties, the artwork, and words as the page shows them.

export const $ = (id) => document.getElementById(id);

export function Element(tag, props, ...children) {
  const element = document.createElement(tag);
  for (const [key, value] of Object.entries(props || {})) {
    if (key === 'class') element.className = value;
    else if (key === 'text') element.textContent = value;
    else if (key.startsWith('data-') || key.startsWith('aria-')) element.setAttribute(key, value);
    else element[key] = value;
  }
  element.append(...children);
  return element;
}

export function Art(name, className) {
  return Element('img', {src: `/art/${name}.svg`, alt: '', class: className, draggable: false});
}

export function Title(word) {
  return word.charAt(0).toUpperCase() + word.slice(1);
}

export function PitchText(pitch) {
  return /^[0-9.]+$/.test(pitch) ? `${pitch} Hz` : pitch;
}
